#pragma once

// Plain HTTP fetches of the box's media items, with the user agent the box and the
// cloud know the client by and the proxies of the environment. A stop request ends a
// fetch at once as a failure.

#include <stop_token>
#include <string>

#include "protocol/transfer_limits.h"

namespace zorvane {

inline constexpr char kUserAgent[] = "DeriDA/1.0";
// Status (and page) the box answers while a thumbnail or resized image is not ready.
inline constexpr int kThumbnailFailedStatus = 1001;
inline constexpr char kThumbnailFailedPage[] =
    "<HTML><HEAD><TITLE>1001 Thumbnail Failed</TITLE></HEAD><BODY><H1>Thumbnail Failed</H1>"
    "Thumbnail and resized images are not ready.</BODY></HTML>";

// A media item is a picture, its thumbnail or its resized image.
inline constexpr TransferLimits kMediaItemLimits{256ull << 20};

// 1 when the resource can be fetched (any status but 1001, 404 included), 0 for an
// empty URL, no connection, no status line within `stallSeconds`, status 1001 or a stop.
int ProbeUrl(const std::string& url, long stallSeconds = kStallSeconds, std::stop_token stop = {});

// 1 when `localPath` holds the resource afterwards: an existing file is kept without
// a request; a download lands under a temporary name and is renamed into place only
// when complete. 0 otherwise, leaving no file behind: also for a body past the limits'
// bytes or a transfer stalled past its seconds (the diagnostic log says which).
int FetchToFile(const std::string& localPath, const std::string& url,
                const TransferLimits& limits = kMediaItemLimits, std::stop_token stop = {});

// 0 (and the file deleted) when its first line holds the not-ready page, else 1.
int IsThumbnailFailedPage(const std::string& localPath);

struct MediaItemRequest {
    std::string itemId;  // the item's identifier on the box
    std::string format;  // extension without dot
    std::string name;
    std::string host;
    int port = 0;
    std::string localPath;
    std::string account;
};

// "http://host:port/media/MediaItems/<id>.<format>?id=<hash>"; the hash is the ELF
// hash of "<account>/MediaItems/<id>.<format>" in the legacy code page, "%08x".
std::string MediaItemUrl(const MediaItemRequest& request);
int FetchMediaItem(const MediaItemRequest& request, const TransferLimits& limits = kMediaItemLimits,
                   std::stop_token stop = {});

}  // namespace zorvane
