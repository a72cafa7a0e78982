#include "session/upnp_context.h"

#include <libgupnp/gupnp.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>

#include "foundation/super_log.h"
#include "foundation/glib_handles.h"

namespace zorvane {
namespace {

// Searching for media servers rather than every root device spares fetching the
// description of each router and printer on the network; GUPnP still matches a media
// server embedded in another device and later versions of the type.
constexpr char kMediaServerType[] = "urn:schemas-upnp-org:device:MediaServer:1";

// A media server as one control point knows it. With a context per interface the same
// server may be known several times; it counts as one.
struct Sighting {
    GUPnPControlPoint* point;
    std::string udn;
    BoxEntry entry;
};

BoxEntry EntryOf(GUPnPDeviceInfo* info) {
    BoxEntry entry;
    GText name(gupnp_device_info_get_friendly_name(info));
    if (name) entry.friendlyName = name.get();
    const char* udnText = gupnp_device_info_get_udn(info);
    std::string_view uuid = udnText ? udnText : "";
    if (uuid.starts_with("uuid:")) uuid.remove_prefix(5);
    entry.path = "upnp://" + std::string(uuid) + "/";
    if (const GUri* base = gupnp_device_info_get_url_base(info)) {
        GUri* uri = const_cast<GUri*>(base);
        if (const char* host = g_uri_get_host(uri)) entry.address = host;
        entry.port = g_uri_get_port(uri);
        if (entry.port < 0) entry.port = 80;  // a URL base without a port is plain http's
    }
    GText serial(gupnp_device_info_get_serial_number(info));
    if (serial) entry.serial = serial.get();
    return entry;
}

std::string Describe(const BoxEntry& entry) {
    return entry.path + " " + entry.address + ":" + std::to_string(entry.port) + " " +
           entry.serial + " " + entry.friendlyName;
}

}  // namespace

struct UpnpContext::Loop {
    Loop(const std::string& interfaceName, DiscoveryObserver& observer)
        : interfaceName(interfaceName), observer(observer) {
        thread = std::jthread([this] { run(); });
    }

    ~Loop() {
        // Quitting through a source of the loop's own context also works when the loop
        // has not started running yet.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            mainLoop.get(), nullptr);
        g_source_attach(quit, mainContext.get());
        g_source_unref(quit);
        thread.join();
    }

    void run() {
        g_main_context_push_thread_default(mainContext.get());
        start();
        g_main_loop_run(mainLoop.get());
        stop();
        g_main_context_pop_thread_default(mainContext.get());
    }

    void start() {
        manager.reset(
            gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0));
        if (!interfaceName.empty()) {
            GUPnPContextFilter* filter = gupnp_context_manager_get_context_filter(manager.get());
            gupnp_context_filter_add_entry(filter, interfaceName.c_str());
            gupnp_context_filter_set_enabled(filter, TRUE);
        }
        g_signal_connect(manager.get(), "context-available", G_CALLBACK(OnContextAvailable), this);
        g_signal_connect(manager.get(), "context-unavailable", G_CALLBACK(OnContextUnavailable),
                         this);
        SuperLogWrite(0,
                      "UPnP context started on " +
                          (interfaceName.empty() ? std::string("every interface") : interfaceName));
    }

    // Releasing is no news for the observer: the handlers go before the control points,
    // which report their servers gone as they are destroyed.
    void stop() {
        g_signal_handlers_disconnect_by_data(manager.get(), this);
        for (auto& point : points) g_signal_handlers_disconnect_by_data(point.get(), this);
        points.clear();
        manager.reset();
        // Let cancelled description fetches finish on this context, not at its finalization.
        while (g_main_context_pending(mainContext.get()))
            g_main_context_iteration(mainContext.get(), FALSE);
        {
            std::lock_guard lock(mutex);
            sightings.clear();
        }
        SuperLogWrite(0, "UPnP context released");
    }

    static void OnContextAvailable(GUPnPContextManager* manager, GUPnPContext* context,
                                   gpointer self) {
        // Descriptions live on local addresses; libsoup would send even those through an
        // http_proxy from the environment and find nothing.
        soup_session_set_proxy_resolver(gupnp_context_get_session(context), nullptr);
        GObjectHandle<GUPnPControlPoint> point(gupnp_control_point_new(context, kMediaServerType));
        g_signal_connect(point.get(), "device-proxy-available", G_CALLBACK(OnServerAvailable),
                         self);
        g_signal_connect(point.get(), "device-proxy-unavailable", G_CALLBACK(OnServerUnavailable),
                         self);
        gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(point.get()), TRUE);
        gupnp_context_manager_manage_control_point(manager, point.get());
        SuperLogWrite(0, std::string("UPnP searching on ") +
                             gssdp_client_get_interface(GSSDP_CLIENT(context)) + " " +
                             gssdp_client_get_host_ip(GSSDP_CLIENT(context)));
        static_cast<Loop*>(self)->points.push_back(std::move(point));
    }

    static void OnContextUnavailable(GUPnPContextManager*, GUPnPContext* context, gpointer self) {
        static_cast<Loop*>(self)->dropContext(context);
    }

    static void OnServerAvailable(GUPnPControlPoint* point, GUPnPDeviceProxy* proxy,
                                  gpointer self) {
        auto* info = GUPNP_DEVICE_INFO(proxy);
        const char* udn = gupnp_device_info_get_udn(info);
        static_cast<Loop*>(self)->add({point, udn ? udn : "", EntryOf(info)});
    }

    static void OnServerUnavailable(GUPnPControlPoint* point, GUPnPDeviceProxy* proxy,
                                    gpointer self) {
        const char* udn = gupnp_device_info_get_udn(GUPNP_DEVICE_INFO(proxy));
        static_cast<Loop*>(self)->remove(
            [&](const Sighting& s) { return s.point == point && s.udn == (udn ? udn : ""); });
    }

    void add(Sighting sighting) {
        const std::string described = Describe(sighting.entry);
        bool isNew;
        {
            std::lock_guard lock(mutex);
            isNew = std::none_of(sightings.begin(), sightings.end(),
                                 [&](const Sighting& s) { return s.udn == sighting.udn; });
            sightings.push_back(std::move(sighting));
        }
        if (!isNew) return;
        SuperLogWrite(0, "UPnP media server found: " + described);
        observer.post(DiscoveryEvent::DeviceList);
    }

    template <typename Match>
    void remove(Match match) {
        std::vector<Sighting> gone;
        {
            std::lock_guard lock(mutex);
            std::vector<Sighting> kept;
            for (auto& s : sightings) (match(s) ? gone : kept).push_back(std::move(s));
            sightings = std::move(kept);
            std::erase_if(gone, [&](const Sighting& g) {
                return std::any_of(sightings.begin(), sightings.end(),
                                   [&](const Sighting& s) { return s.udn == g.udn; });
            });
        }
        if (gone.empty()) return;
        for (const auto& g : gone) SuperLogWrite(0, "UPnP media server gone: " + Describe(g.entry));
        observer.post(DiscoveryEvent::DeviceList);
    }

    // The interface went away: so did what was seen through it.
    void dropContext(GUPnPContext* context) {
        const auto point = std::find_if(points.begin(), points.end(), [&](const auto& p) {
            return gupnp_control_point_get_context(p.get()) == context;
        });
        if (point == points.end()) return;
        g_signal_handlers_disconnect_by_data(point->get(), this);
        GUPnPControlPoint* gone = point->get();
        points.erase(point);
        remove([&](const Sighting& s) { return s.point == gone; });
    }

    std::vector<BoxEntry> mediaServers() const {
        std::lock_guard lock(mutex);
        std::vector<BoxEntry> entries;
        std::vector<std::string_view> listed;
        for (const auto& s : sightings) {
            if (std::find(listed.begin(), listed.end(), s.udn) != listed.end()) continue;
            listed.push_back(s.udn);
            entries.push_back(s.entry);
        }
        return entries;
    }

    const std::string interfaceName;
    DiscoveryObserver& observer;
    MainContextHandle mainContext{g_main_context_new()};
    MainLoopHandle mainLoop{g_main_loop_new(mainContext.get(), FALSE)};
    // Touched on the loop's thread only.
    GObjectHandle<GUPnPContextManager> manager;
    std::vector<GObjectHandle<GUPnPControlPoint>> points;
    mutable std::mutex mutex;  // guards sightings, read by the listing threads
    std::vector<Sighting> sightings;
    std::jthread thread;  // last: it runs on everything above
};

UpnpContext::UpnpContext(const std::string& interfaceName, DiscoveryObserver& observer)
    : loop_(std::make_unique<Loop>(interfaceName, observer)) {}

UpnpContext::~UpnpContext() = default;

std::vector<BoxEntry> UpnpContext::MediaServers() const {
    return loop_->mediaServers();
}

}  // namespace zorvane
