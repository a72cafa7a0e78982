#pragma once

// The capacity half of the backup page's two capacity panels: the texts of the used and
// total space, and which tile of the 120 × 120 capacity chart shows the free share. The
// box's own reading (LOCALSTORAGE / SIZE) is here; the cloud's is in cloud_status.h.

#include <string>
#include <string_view>

#include "protocol/command_transport.h"

namespace zorvane {

inline constexpr char kReadingFailedText[] = "获取失败";
inline constexpr char kCapacityUnknownText[] = "无法正确获取";

// A tile of the chart image's grid: columns 0 to 9, rows 0 to 10.
struct ChartTile {
    int column = 0;
    int row = 0;
    bool operator==(const ChartTile&) const = default;
};

// The tile for a free percent. Below 1: the first decimal picks the column of row 0;
// whole tens (by the integer part): column 9 of row tens; else integer part n gives
// column n mod 10 − 1 of row n ÷ 10 + 1. Percents outside 0..100 count as their bound.
ChartTile ChartTileFor(double percent);

// "%.1fG".
std::string GigabyteText(double gigabytes);

struct CapacityDisplay {
    std::string used;
    std::string total;
    bool unlimited = false;  // the unlimited-space picture instead of a tile
    ChartTile tile;
};

// What a failed first reading shows: "无法正确获取" twice and the tile of 0 %.
CapacityDisplay UnknownCapacity();

// Each of the box's sizes is shown as value ÷ 1000³ × 1024 (kibibytes in decimal
// gigabytes), the chart from the free share of the shown values.
double BoxGigabytes(long long kibibytes);
CapacityDisplay BoxCapacityDisplay(long long used, long long total);

class BoxCapacityObserver {
public:
    virtual ~BoxCapacityObserver() = default;
    virtual void boxName(std::string_view text) = 0;
    virtual void capacity(const CapacityDisplay& display) = 0;
};

// One reading of the box's capacity: the box's name ("获取失败" when it is empty), then
// LOCALSTORAGE / SIZE. A failed first reading shows the unknown capacity; a failed later
// one changes nothing. 0 or -1 (also for a size that is negative or beyond 64 bits).
int ReadBoxCapacity(const CommandTarget& box, const std::string& boxHostName, bool firstReading,
                    BoxCapacityObserver& observer);

}  // namespace zorvane
