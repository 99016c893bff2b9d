#include "common/cleanup.h"
#include "statuspage/collected.h"
#include "statuspage/probes.h"
#include "statuspage/render.h"

int main() {
    common::HandleSignals();
    statuspage::CollectStatus();
    statuspage::WriteCollected();
    statuspage::RenderIndex();
    return 0;
}
