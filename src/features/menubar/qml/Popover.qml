import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The tray item's popover: the day's streak and mode, the eye-break
// reminder while one runs, the countdown, the day's progress, the primary
// action and the overflow menu; the secondary pages replace the main page
// in the same window.
Window {
    id: window
    required property var vm
    // Escape: the window closes (the owner hides it and tells the engine).
    signal closeRequested()

    readonly property color accent: "#ff9f0a"
    readonly property color secondaryText: "#6e6e73"
    readonly property color primaryText: "#1c1c1e"
    readonly property color blue: "#0a84ff"

    title: "Stirwell"
    color: "#f7f7f9"
    width: 320
    minimumWidth: 320
    maximumWidth: 320
    // A fixed size that follows the content (a compositor that tiles floats
    // a window of fixed size). The limits move before the height, in the
    // order that lets the height through.
    readonly property int wantedHeight: Math.ceil(Math.max(content.implicitHeight + 32,
                                                            menuOpen ? overflow.height + 20 : 0))
    function fitHeight() {
        if (wantedHeight < minimumHeight) {
            minimumHeight = wantedHeight
            maximumHeight = wantedHeight
        } else {
            maximumHeight = wantedHeight
            minimumHeight = wantedHeight
        }
        height = wantedHeight
    }
    onWantedHeightChanged: fitHeight()
    Component.onCompleted: fitHeight()
    flags: Qt.FramelessWindowHint

    onVisibleChanged: {
        menuOpen = false
        if (visible) {
            vm.opened()
            content.forceActiveFocus()
        }
    }

    // The hero's countdown and the eye-break row move on every second while
    // the popover shows; nothing runs while it is hidden.
    Timer {
        interval: 1000
        repeat: true
        running: window.visible
        onTriggered: vm.tick()
    }

    Shortcut { sequence: "Escape"; enabled: !window.menuOpen; onActivated: window.closeRequested() }
    Shortcut { sequence: "Ctrl+1"; enabled: window.visible; onActivated: vm.trigger("stats") }
    Shortcut { sequence: "Ctrl+2"; enabled: window.visible; onActivated: vm.trigger("precommit") }
    Shortcut { sequence: "Ctrl+."; enabled: window.visible; onActivated: vm.trigger("pause_for_30m") }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: window.visible && vm.page === "main" && vm.primaryActionVisible
        onActivated: vm.trigger(vm.primaryActionId)
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "#d1d1d6"
        border.width: 1
    }

    FocusScope {
        id: content
        x: 16
        y: 16
        width: window.width - 32
        implicitHeight: vm.page === "main" ? main.implicitHeight : other.implicitHeight
        focus: true

        Column {
            id: main
            visible: vm.page === "main"
            width: parent.width
            spacing: 14

            // Header: streak, mode pill, settings.
            Item {
                width: parent.width
                height: 26
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Symbol { name: vm.streakIcon; color: window.accent; size: 16; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: vm.streakText
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: window.primaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Rectangle {
                        id: modePill
                        height: 22
                        width: pillRow.implicitWidth + 16
                        radius: 11
                        color: pillArea.containsMouse ? "#e5e5ea" : "#ececf0"
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.role: Accessible.Button
                        Accessible.name: vm.modeAccessibilityLabel
                        Accessible.onPressAction: vm.trigger("mode_pill")
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 4
                            Symbol { name: vm.modeIcon; color: window.primaryText; size: 12; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: vm.modeTitle; font.pixelSize: 12; color: window.primaryText; anchors.verticalCenter: parent.verticalCenter }
                            Symbol { name: "chevron.right"; color: window.secondaryText; size: 10; anchors.verticalCenter: parent.verticalCenter }
                        }
                        MouseArea {
                            id: pillArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: vm.trigger("mode_pill")
                        }
                        ToolTip.visible: pillArea.containsMouse
                        ToolTip.delay: 600
                        ToolTip.text: vm.modeHelp
                    }
                    Rectangle {
                        id: settingsButton
                        width: 24
                        height: 24
                        radius: 6
                        anchors.verticalCenter: parent.verticalCenter
                        color: settingsArea.containsMouse ? "#e0e0e5" : "transparent"
                        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                        Accessible.role: Accessible.Button
                        Accessible.name: "Settings"
                        Accessible.onPressAction: vm.trigger("settings")
                        Symbol { anchors.centerIn: parent; name: "gearshape"; color: window.secondaryText; size: 16 }
                        MouseArea {
                            id: settingsArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: vm.trigger("settings")
                        }
                        ToolTip.visible: settingsArea.containsMouse
                        ToolTip.delay: 600
                        ToolTip.text: "Settings"
                    }
                }
            }

            EyeBreakRow {
                width: parent.width
                vm: window.vm
                visible: window.vm.eyeBreakNudging
            }

            // Hero: what comes next and when.
            Column {
                id: hero
                width: parent.width
                spacing: 2
                Accessible.role: Accessible.StaticText
                Accessible.name: vm.heroAccessibilityLabel
                Text {
                    text: vm.eyebrow
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: window.secondaryText
                }
                Row {
                    spacing: 8
                    Text {
                        id: heroValue
                        objectName: "heroValue"
                        text: vm.heroValue
                        font.pixelSize: 30
                        font.weight: Font.DemiBold
                        color: window.primaryText
                    }
                    Text {
                        visible: vm.pausedSubtitle !== ""
                        text: vm.pausedSubtitle
                        width: Math.max(0, hero.width - heroValue.width - 8)
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: window.secondaryText
                        anchors.baseline: heroValue.baseline
                    }
                }
                HoverHandler { id: heroHover }
                ToolTip.visible: heroHover.hovered
                ToolTip.delay: 600
                ToolTip.text: vm.heroTooltip
            }

            // The day: subtitle, the next meeting, progress.
            Column {
                width: parent.width
                spacing: 6
                visible: vm.daySubtitle !== "" || vm.upcomingMeeting !== "" || vm.progressVisible
                Text {
                    visible: vm.daySubtitle !== ""
                    text: vm.daySubtitle
                    width: parent.width
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: window.secondaryText
                }
                Row {
                    visible: vm.upcomingMeeting !== ""
                    spacing: 6
                    Symbol { name: "calendar"; color: window.secondaryText; size: 12; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: vm.upcomingMeeting; font.pixelSize: 12; color: window.secondaryText }
                }
                Row {
                    id: strip
                    visible: vm.progressVisible
                    width: parent.width
                    spacing: 3
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: vm.progressAccessibilityLabel
                    Repeater {
                        model: vm.progressCapsules
                        Rectangle {
                            required property var modelData
                            width: (strip.width - strip.spacing * (vm.progressCapsules.length - 1)) / Math.max(1, vm.progressCapsules.length)
                            height: 3
                            radius: 1.5
                            color: modelData === "done" ? window.accent
                                 : modelData === "needed" ? Qt.rgba(1, 0.62, 0.04, 0.3)
                                 : Qt.rgba(0, 0, 0, 0.12)
                        }
                    }
                    HoverHandler { id: stripHover }
                    ToolTip.visible: stripHover.hovered
                    ToolTip.delay: 400
                    ToolTip.text: vm.progressTooltip
                }
            }

            // Footer: the primary action and the overflow menu.
            Item {
                width: parent.width
                height: 28
                Rectangle {
                    id: primary
                    objectName: "primaryAction"
                    visible: vm.primaryActionVisible
                    height: 26
                    width: primaryText.implicitWidth + 24
                    radius: 7
                    anchors.verticalCenter: parent.verticalCenter
                    color: primaryArea.pressed ? Qt.darker(window.blue, 1.2) : primaryArea.containsMouse ? Qt.lighter(window.blue, 1.1) : window.blue
                    Accessible.role: Accessible.Button
                    Accessible.name: vm.primaryActionTitle
                    Accessible.onPressAction: vm.trigger(vm.primaryActionId)
                    Text {
                        id: primaryText
                        anchors.centerIn: parent
                        text: vm.primaryActionTitle
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    MouseArea {
                        id: primaryArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: vm.trigger(vm.primaryActionId)
                    }
                    ToolTip.visible: primaryArea.containsMouse
                    ToolTip.delay: 600
                    ToolTip.text: vm.primaryActionTooltip
                }
                Rectangle {
                    id: moreButton
                    objectName: "moreActions"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 6
                    color: moreArea.containsMouse ? "#e0e0e5" : "transparent"
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: "More actions"
                    Accessible.onPressAction: window.menuOpen = !window.menuOpen
                    Symbol { anchors.centerIn: parent; name: "ellipsis.circle"; color: window.secondaryText; size: 18 }
                    MouseArea {
                        id: moreArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: window.menuOpen = !window.menuOpen
                    }
                    ToolTip.visible: moreArea.containsMouse && !window.menuOpen
                    ToolTip.delay: 600
                    ToolTip.text: "More actions"
                }
            }
        }

        // A secondary page: its title and the way back.
        Column {
            id: other
            visible: vm.page !== "main"
            width: parent.width
            spacing: 14
            Row {
                visible: vm.page === "settings"
                spacing: 6
                Rectangle {
                    objectName: "backButton"
                    width: backRow.implicitWidth + 12
                    height: 24
                    radius: 6
                    color: backArea.containsMouse ? "#e0e0e5" : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Back"
                    Accessible.onPressAction: vm.back()
                    Row {
                        id: backRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol { name: "chevron.left"; color: window.blue; size: 14; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "Back"; font.pixelSize: 13; color: window.blue; anchors.verticalCenter: parent.verticalCenter }
                    }
                    MouseArea { id: backArea; anchors.fill: parent; hoverEnabled: true; onClicked: vm.back() }
                }
            }
            StatsPage {
                objectName: "statsPage"
                visible: vm.page === "stats"
                width: parent.width
                vm: window.vm
            }
            PrecommitPage {
                objectName: "precommitPage"
                visible: vm.page === "precommit"
                width: parent.width
                vm: window.vm
            }
            Text {
                visible: vm.page === "settings"
                text: "Settings"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: window.primaryText
            }
            Text {
                visible: vm.page === "settings"
                width: parent.width
                wrapMode: Text.WordWrap
                text: "This page is not available in this version yet."
                font.pixelSize: 12
                color: window.secondaryText
            }
            Shortcut { sequence: "Backspace"; enabled: window.visible && vm.page !== "main"; onActivated: vm.back() }
        }
    }

    // The overflow menu, built from the view model's entries, over the
    // bottom-right corner of the page; a submenu ("Pause for…") opens its
    // entries in place. The window grows while it is open if it must.
    property bool menuOpen: false
    property int openSubmenu: -1
    onMenuOpenChanged: openSubmenu = -1

    MouseArea {
        anchors.fill: parent
        visible: window.menuOpen
        onClicked: window.menuOpen = false
    }

    Rectangle {
        id: overflow
        objectName: "overflowMenu"
        visible: window.menuOpen
        width: 292
        height: menuColumn.implicitHeight + 10
        x: window.width - width - 10
        y: Math.max(8, window.height - height - 10)
        radius: 8
        color: "white"
        border.color: "#d1d1d6"
        Shortcut { sequence: "Escape"; enabled: window.menuOpen; onActivated: window.menuOpen = false }
        Column {
            id: menuColumn
            x: 5
            y: 5
            width: parent.width - 10
            Repeater {
                model: vm.menuEntries
                Column {
                    id: entryColumn
                    required property var modelData
                    required property int index
                    width: menuColumn.width
                    Rectangle {
                        visible: entryColumn.modelData.isSeparator === true
                        width: parent.width
                        height: 9
                        color: "transparent"
                        Rectangle { anchors.centerIn: parent; width: parent.width - 12; height: 1; color: "#e5e5ea" }
                    }
                    MenuRow {
                        visible: entryColumn.modelData.isSeparator !== true
                        entry: entryColumn.modelData
                        submenuOpen: window.openSubmenu === entryColumn.index
                        onActivated: {
                            if (entryColumn.modelData.isSubmenu === true) {
                                window.openSubmenu = window.openSubmenu === entryColumn.index ? -1 : entryColumn.index
                            } else {
                                window.menuOpen = false
                                vm.trigger(entryColumn.modelData.actionId)
                            }
                        }
                    }
                    Repeater {
                        model: entryColumn.modelData.isSubmenu === true && window.openSubmenu === entryColumn.index
                               ? entryColumn.modelData.entries : []
                        MenuRow {
                            required property var modelData
                            entry: modelData
                            indent: 18
                            onActivated: {
                                window.menuOpen = false
                                vm.trigger(modelData.actionId)
                            }
                        }
                    }
                }
            }
        }
    }

    // One entry of the overflow menu: icon, title, shortcut.
    component MenuRow: Rectangle {
        id: row
        required property var entry
        property bool submenuOpen: false
        property int indent: 0
        signal activated()
        width: menuColumn.width
        height: 26
        radius: 5
        color: rowArea.containsMouse && entry.enabled ? window.blue : "transparent"
        readonly property color ink: !entry.enabled ? "#aeaeb2" : rowArea.containsMouse ? "white" : window.primaryText
        Accessible.role: entry.isSubmenu === true ? Accessible.ButtonMenu : Accessible.MenuItem
        Accessible.name: entry.title
        Accessible.onPressAction: if (entry.enabled) row.activated()
        Row {
            x: 8 + row.indent
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol { name: row.entry.icon || ""; visible: (row.entry.icon || "") !== ""; color: row.ink; size: 14; anchors.verticalCenter: parent.verticalCenter }
            Text { text: row.entry.title; font.pixelSize: 13; color: row.ink; anchors.verticalCenter: parent.verticalCenter }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.entry.isSubmenu === true ? (row.submenuOpen ? "▾" : "▸") : (row.entry.shortcut || "")
            font.pixelSize: 11
            color: row.ink
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: row.entry.enabled
            onClicked: row.activated()
        }
    }
}
