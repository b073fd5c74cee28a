import QtQuick

// The commitment page in the popover: the day's mode chosen and committed,
// or today's commitment while it is locked.
Column {
    id: page
    // The popover's view model (for Back) and the page's own.
    property var vm: null
    readonly property var precommit: vm ? vm.precommit : null
    readonly property bool locked: precommit ? precommit.locked : false
    readonly property color green: "#30d158"
    readonly property color accent: "#0a84ff"
    spacing: 18

    Column {
        width: parent.width
        spacing: 8
        Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "sunrise.fill"; color: "#ff9f0a"; size: 30 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Today's commitment"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: "#1c1c1e"
        }
    }

    // Choosing.
    Column {
        visible: !page.locked
        width: parent.width
        spacing: 8
        Repeater {
            model: page.precommit ? page.precommit.modes : []
            Rectangle {
                id: modeRow
                required property var modelData
                objectName: "mode-" + modelData.mode
                width: page.width
                height: rowContent.implicitHeight + 16
                radius: 8
                color: modelData.selected ? Qt.rgba(0.04, 0.52, 1, 0.10) : Qt.rgba(0.56, 0.56, 0.58, 0.20)
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.title
                Accessible.checked: modelData.selected
                Accessible.onPressAction: page.precommit.select(modelData.mode)
                Row {
                    id: rowContent
                    x: 10
                    y: 8
                    width: parent.width - 20
                    spacing: 10
                    Symbol { name: modeRow.modelData.icon; color: "#1c1c1e"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        width: parent.width - 20 - 20 - 20
                        spacing: 2
                        Text { text: modeRow.modelData.title; font.pixelSize: 14; font.weight: Font.DemiBold; color: "#1c1c1e" }
                        Text {
                            width: parent.width
                            text: modeRow.modelData.description
                            wrapMode: Text.WordWrap
                            font.pixelSize: 11
                            color: "#6e6e73"
                        }
                    }
                    Symbol {
                        visible: modeRow.modelData.selected
                        name: "checkmark.circle.fill"
                        color: page.green
                        size: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: page.precommit.select(modeRow.modelData.mode) }
            }
        }
        Row {
            spacing: 6
            Symbol { name: "lock.fill"; color: "#6e6e73"; size: 12; anchors.verticalCenter: parent.verticalCenter }
            Text { text: page.precommit ? page.precommit.locksInLine : ""; font.pixelSize: 11; color: "#6e6e73" }
        }
        Rectangle {
            objectName: "startMyDay"
            width: parent.width
            height: 32
            radius: 8
            color: startArea.pressed ? Qt.darker(page.accent, 1.2) : page.accent
            Accessible.role: Accessible.Button
            Accessible.name: "Start my day"
            Accessible.onPressAction: page.start()
            Text { anchors.centerIn: parent; text: "Start my day"; font.pixelSize: 14; font.weight: Font.DemiBold; color: "white" }
            MouseArea { id: startArea; anchors.fill: parent; onClicked: page.start() }
        }
        Text {
            objectName: "cancel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            font.pixelSize: 13
            color: page.accent
            Accessible.role: Accessible.Button
            Accessible.name: "Cancel"
            Accessible.onPressAction: page.vm.back()
            MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: page.vm.back() }
        }
    }

    // Locked.
    Column {
        visible: page.locked
        width: parent.width
        spacing: 8
        Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "lock.shield.fill"; color: page.green; size: 32 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.precommit ? page.precommit.committedTitle : ""
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: "#1c1c1e"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.precommit ? page.precommit.committedDescription : ""
            font.pixelSize: 11
            color: "#6e6e73"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: page.precommit ? page.precommit.lockedUntilLine : ""
            font.pixelSize: 11
            color: "#6e6e73"
        }
        Rectangle {
            objectName: "close"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 90
            height: 28
            radius: 7
            color: Qt.rgba(0.56, 0.56, 0.58, 0.20)
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: page.vm.back()
            Text { anchors.centerIn: parent; text: "Close"; font.pixelSize: 13; color: "#1c1c1e" }
            MouseArea { anchors.fill: parent; onClicked: page.vm.back() }
        }
    }

    // The keyboard: Up and Down move the choice, Return starts the day.
    readonly property bool choosing: visible && !locked && precommit !== null
    function move(step) {
        const modes = precommit.modes
        let index = modes.findIndex(m => m.selected)
        index = Math.max(0, Math.min(modes.length - 1, index + step))
        precommit.select(modes[index].mode)
    }
    Shortcut { sequence: "Up"; enabled: page.choosing; onActivated: page.move(-1) }
    Shortcut { sequence: "Down"; enabled: page.choosing; onActivated: page.move(1) }
    Shortcut { sequences: ["Return", "Enter"]; enabled: page.choosing; onActivated: page.start() }

    // "Start my day": the engine commits and starts the day; back to the
    // main page, which shows the new mode.
    function start() {
        page.precommit.startMyDay()
        page.vm.back()
    }
}
