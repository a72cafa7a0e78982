#pragma once

// Large files arrive in numbered pieces ("1", "2", ...) under /resume/<hash>/ and are
// joined on the box: CREATSUPERFILE registers the file, GETLAST_CHILD names the piece to
// send next, UP_END joins the pieces into the storage path.

#include <map>

namespace zorvane::emulator {

inline constexpr long long kPieceSize = 52428800;

struct PieceScan {
    long long next = 1;       // the first piece that is missing or of the wrong size
    long long bytesHave = 0;  // bytes in the pieces before it
    bool complete = false;    // those pieces make the whole file
};

// `pieces` maps piece numbers to the sizes of the files found; `totalSize` is -1 when the
// file was never registered (then only full pieces count).
PieceScan ScanPieces(const std::map<long long, long long>& pieces, long long totalSize,
                     long long pieceSize);

}  // namespace zorvane::emulator
