#include "statuspage/collected.h"
#include "statuspage/probes.h"
#include "statuspage/render.h"

int main() {
    statuspage::CollectStatus();
    statuspage::WriteCollected();
    statuspage::RenderIndex();
    return 0;
}
