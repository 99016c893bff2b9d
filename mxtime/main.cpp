// mxtime: the current epoch seconds, for scripts. Printed as the platform's
// unsigned long, so a clock past 2038 never shows a minus sign.
#include <cstdio>
#include <ctime>

int main() {
    std::printf("%lu\n", static_cast<unsigned long>(std::time(nullptr)));
    return 0;
}
