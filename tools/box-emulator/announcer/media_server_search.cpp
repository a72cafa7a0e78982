/*
 * Runs a timed UPnP search from one local address and prints what it finds. A control point on
 * that address's context calls the print handlers from a GLib main loop, and a single timer ends
 * the loop. The handlers share no state and write straight to standard output, one flushed line
 * per event.
 */
#include "media_server_search.h"

#include <libgupnp/gupnp.h>

#include <iostream>

#include "address_context.h"
#include "foundation/glib_handles.h"

namespace zorvane {
namespace {

void PrintDevice(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer) {
    auto* info = GUPNP_DEVICE_INFO(proxy);
    GText name(gupnp_device_info_get_friendly_name(info));
    GText serial(gupnp_device_info_get_serial_number(info));
    const GUri* base = gupnp_device_info_get_url_base(info);
    // The URL base may be missing; the text then stays null and is printed as an empty column, so
    // the line keeps its four fields.
    GText baseText(base ? g_uri_to_string(const_cast<GUri*>(base)) : nullptr);
    std::cout << gupnp_device_info_get_udn(info) << "\t" << (name ? name.get() : "") << "\t"
              << (serial ? serial.get() : "") << "\t" << (baseText ? baseText.get() : "")
              << std::endl;
}

void PrintGone(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer) {
    std::cout << gupnp_device_info_get_udn(GUPNP_DEVICE_INFO(proxy)) << "\tgone" << std::endl;
}

gboolean QuitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    // The timer has done its work after one firing, so GLib drops the source itself.
    return G_SOURCE_REMOVE;
}

}  // namespace

int RunMediaServerSearch(const std::string& address, int seconds) {
    GObjectHandle<GUPnPContext> context = NewAddressContext(address);
    if (!context) return -1;

    GObjectHandle<GUPnPControlPoint> point(
        gupnp_control_point_new(context.get(), "urn:schemas-upnp-org:device:MediaServer:1"));
    g_signal_connect(point.get(), "device-proxy-available", G_CALLBACK(PrintDevice), nullptr);
    g_signal_connect(point.get(), "device-proxy-unavailable", G_CALLBACK(PrintGone), nullptr);
    // Activated after both handlers are connected, so no device is reported before there is
    // something to print it.
    gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(point.get()), TRUE);

    std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                  &g_main_loop_unref);
    g_timeout_add_seconds(seconds, QuitLoop, loop.get());
    g_main_loop_run(loop.get());
    // The control point reports every device gone when it is destroyed.
    g_signal_handlers_disconnect_by_func(point.get(), reinterpret_cast<gpointer>(PrintGone),
                                         nullptr);
    return 0;
}

}  // namespace zorvane
