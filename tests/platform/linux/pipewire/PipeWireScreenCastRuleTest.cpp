/*
 * Checks the static rules of PipeWireScreenCastRule against property sets of PipeWire nodes: which
 * nodes count as screencasts, which count as cameras, and which consumer process names belong to
 * the desktop shell. Each test is table-driven. The props helper turns inline key/value pairs into
 * a Properties map, and each predicate is called once per row. Every row carries a label that
 * SCOPED_TRACE attaches to any failure, so a broken row is named while the loop goes on through
 * the rest. No state is shared between rows or tests.
 */
#include "platform/linux/pipewire/PipeWireScreenCastRule.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace stirwell;

namespace {

using Properties = PipeWireScreenCastRule::Properties;

// Builds a Properties map from a brace list so each table row can state its node inline; insert is
// called once per pair, in list order.
Properties props(std::initializer_list<std::pair<const char *, const char *>> items)
{
    Properties result;
    for (const auto &[key, value] : items)
        result.insert(key, value);
    return result;
}

// One row of the screencast table: a label for failure messages, the node's properties, and the
// verdict isScreenCastNode must give.
struct NodeCase {
    const char *what;
    Properties node;
    bool isCast;
};

TEST(PipeWireScreenCastRuleTest, TellsScreencastsFromCamerasAndOtherVideo)
{
    // Positive rows are each recognised by a single kind of evidence: a media name pattern, the
    // producer's process binary, or a Screen media.role on a virtual source. Negative rows keep a
    // screencast-like name but add something that must win: a device API or device path, a Camera
    // role, an input stream class, an audio class, no media class at all, or names that differ
    // only in letter case.
    const NodeCase cases[] = {
        {"GNOME (Mutter) screencast",
         props({{"media.class", "Stream/Output/Video"}, {"media.name", "meta-screen-cast-src"}, {"node.name", "gnome-shell"}}),
         true},
        {"KWin screencast of an output",
         props({{"media.class", "Stream/Output/Video"}, {"media.name", "kwin-screencast-DP-1"}}), true},
        {"KWin screencast by producer only",
         props({{"media.class", "Stream/Output/Video"}, {"application.process.binary", "kwin_wayland"}}), true},
        {"xdg-desktop-portal-wlr",
         props({{"media.class", "Video/Source"}, {"media.name", "xdpw-stream-a1B2c3"}, {"node.name", "xdg-desktop-portal-wlr"}}),
         true},
        {"xdg-desktop-portal-hyprland",
         props({{"media.class", "Video/Source"}, {"media.name", "xdph-streaming-Zx81q0"}}), true},
        {"another portal, known by its process",
         props({{"media.class", "Video/Source"}, {"application.process.binary", "xdg-desktop-portal-cosmic"}}), true},
        {"a virtual source that says it carries the screen",
         props({{"media.class", "Video/Source/Virtual"}, {"media.role", "Screen"}, {"node.name", "screen-mirror"}}), true},
        {"V4L2 webcam", props({{"media.class", "Video/Source"}, {"device.api", "v4l2"}, {"node.name", "v4l2_input.pci-0000_00_14.0-usb-0_1_1.0"}}),
         false},
        {"libcamera camera", props({{"media.class", "Video/Source"}, {"device.api", "libcamera"}}), false},
        {"a device node never counts, whatever its name",
         props({{"media.class", "Video/Source"}, {"media.name", "xdpw-stream-000000"}, {"api.v4l2.path", "/dev/video0"}}),
         false},
        {"a camera stream of the compositor",
         props({{"media.class", "Video/Source"}, {"media.role", "Camera"}, {"node.name", "gnome-shell"}}), false},
        {"OBS virtual camera", props({{"media.class", "Video/Source"}, {"node.name", "obs-virtual-camera"}, {"application.name", "OBS Studio"}}),
         false},
        {"an application's own video output",
         props({{"media.class", "Stream/Output/Video"}, {"media.name", "video-player"}, {"application.name", "mpv"}}), false},
        {"the consumer of a screencast is not one",
         props({{"media.class", "Stream/Input/Video"}, {"node.name", "xdg-desktop-portal-wlr"}}), false},
        {"audio with a screencast's name",
         props({{"media.class", "Audio/Source"}, {"media.name", "meta-screen-cast-src"}}), false},
        {"no media class", props({{"media.name", "meta-screen-cast-src"}, {"node.name", "gnome-shell"}}), false},
        {"names compare exactly",
         props({{"media.class", "Video/Source"}, {"node.name", "Gnome-Shell"}, {"media.name", "XDPW-STREAM-1"}}), false},
    };
    for (const NodeCase &c : cases) {
        // SCOPED_TRACE tags any failure in this iteration with the row's label, and EXPECT_EQ does
        // not stop the loop, so one run reports every failing row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PipeWireScreenCastRule::isScreenCastNode(c.node), c.isCast);
    }
}

TEST(PipeWireScreenCastRuleTest, CamerasAreDeviceNodesOrSayTheyAreCameras)
{
    // The rows show a camera is known by device properties (device.api or an api.libcamera path)
    // or by a Camera media.role on an output stream; the input side of a camera stream and a
    // virtual camera known only by its name are not cameras.
    const struct {
        const char *what;
        Properties node;
        bool isCamera;
    } cases[] = {
        {"V4L2 webcam", props({{"media.class", "Video/Source"}, {"device.api", "v4l2"}}), true},
        {"libcamera camera", props({{"media.class", "Video/Source"}, {"api.libcamera.path", "\\_SB_.PCI0.CAM0"}}), true},
        {"a camera stream", props({{"media.class", "Stream/Output/Video"}, {"media.role", "Camera"}}), true},
        {"a screencast", props({{"media.class", "Video/Source"}, {"media.name", "xdpw-stream-a1B2c3"}}), false},
        {"a camera's consumer", props({{"media.class", "Stream/Input/Video"}, {"media.role", "Camera"}}), false},
        {"OBS virtual camera", props({{"media.class", "Video/Source"}, {"node.name", "obs-virtual-camera"}}), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PipeWireScreenCastRule::isCameraNode(c.node), c.isCamera);
    }
}

TEST(PipeWireScreenCastRuleTest, OnlyTheDesktopsOwnThumbnailsAreShellConsumers)
{
    // The only name expected to pass; the loop below checks that an empty name and browser,
    // conferencing, recording and portal process names are all rejected.
    EXPECT_TRUE(PipeWireScreenCastRule::isDesktopShellConsumer("plasmashell"));
    for (const char *name : {"", "chromium", "firefox", "zoom", "obs", "xdg-desktop-portal-kde"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PipeWireScreenCastRule::isDesktopShellConsumer(name));
    }
}

} // namespace
