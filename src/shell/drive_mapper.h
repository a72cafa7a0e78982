#pragma once

// The box's storage as a drive of the desktop: the share mounted through GIO (the box's
// file share on the local network, else WebDAV), remembered in Disk_Map, and placed in
// the file manager's bookmarks and on the desktop as "泽瓦vu".

#include <stop_token>
#include <string>
#include <thread>

#include "app/preferences_store.h"
#include "app/session.h"

namespace zorvane {

// How a mapping ended; called on the mapping's thread, so it copies and returns.
class DriveObserver {
public:
    virtual ~DriveObserver() = default;
    // Success state: "查看vu" and the tray's folder items enabled. `mapping` is the
    // mount's root URI, as kept in Disk_Map.
    virtual void driveMapped(const std::string& mapping) = 0;
    // Failure state: "查看vu" hidden, "磁盘映射" shown, the tray's folder items greyed.
    virtual void driveFailed() = 0;
};

// Maps or finds the drive of the signed-in box: 0 mapped, -1 failed. A stop request ends it
// at once with -1 and nothing reported or stored. `iconPath` draws the desktop link.
int MapBoxDrive(const Session& session, PreferencesStore& preferences, const std::string& iconPath,
                DriveObserver& observer, std::stop_token stop = {});

// Unmounts the drive kept in Disk_Map, empties it and removes our bookmark and link.
// 0, or -1 when the mount stays (the places and Disk_Map are cleared all the same).
int UnmapBoxDrive(PreferencesStore& preferences, std::stop_token stop = {});

// The main window's mapping worker: each start replaces the one before (stopping it);
// destroying the worker stops a mapping under way.
class DriveMapWorker {
public:
    DriveMapWorker(PreferencesStore& preferences, DriveObserver& observer, std::string iconPath);
    DriveMapWorker(const DriveMapWorker&) = delete;
    DriveMapWorker& operator=(const DriveMapWorker&) = delete;

    void start(Session session);

private:
    PreferencesStore& preferences_;
    DriveObserver& observer_;
    const std::string iconPath_;
    std::jthread thread_;
};

}  // namespace zorvane
