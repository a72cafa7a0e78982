#include "backup/box_capacity.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "protocol/box_commands.h"

namespace zorvane {

ChartTile ChartTileFor(double percent) {
    const double p = std::isnan(percent) ? 0 : std::clamp(percent, 0.0, 100.0);
    if (p < 1) return {static_cast<int>(p * 10) % 10, 0};
    const int n = static_cast<int>(p);
    if (n % 10 == 0) return {9, n / 10};
    return {n % 10 - 1, n / 10 + 1};
}

std::string GigabyteText(double gigabytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1fG", gigabytes);
    return text;
}

CapacityDisplay UnknownCapacity() {
    return {kCapacityUnknownText, kCapacityUnknownText, false, ChartTileFor(0)};
}

double BoxGigabytes(long long kibibytes) {
    return static_cast<double>(kibibytes) / 1000 / 1000 / 1000 * 1024;
}

CapacityDisplay BoxCapacityDisplay(long long used, long long total) {
    const double shownUsed = BoxGigabytes(used);
    const double shownTotal = BoxGigabytes(total);
    const double free = shownTotal == 0 ? 0 : (shownTotal - shownUsed) / shownTotal * 100;
    return {GigabyteText(shownUsed), GigabyteText(shownTotal), false, ChartTileFor(free)};
}

int ReadBoxCapacity(const CommandTarget& box, const std::string& boxHostName, bool firstReading,
                    BoxCapacityObserver& observer) {
    observer.boxName(boxHostName.empty() ? std::string(kReadingFailedText) : boxHostName);
    StorageSize size;
    std::optional<long long> used, total;
    if (QueryLocalStorage(box, size) == 0) {
        used = NumberInRange(size.used, 0, LLONG_MAX);
        total = NumberInRange(size.totalSize, 0, LLONG_MAX);
    }
    if (!used || !total) {
        if (firstReading) observer.capacity(UnknownCapacity());
        return -1;
    }
    observer.capacity(BoxCapacityDisplay(*used, *total));
    return 0;
}

}  // namespace zorvane
