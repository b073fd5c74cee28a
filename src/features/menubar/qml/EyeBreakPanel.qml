import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The floating eye-break reminder: a small window in the top-right corner
// of the screen while a reminder runs. It never takes the keyboard; its
// buttons take clicks at once.
Window {
    id: window
    required property var vm
    readonly property color blue: "#0a84ff"
    title: "Stirwell eye break"
    width: 360
    height: 144
    color: "#f7f7f9"
    opacity: 0

    function fadeIn() { fadeOutAnimation.stop(); fadeInAnimation.start() }
    function fadeOut() { fadeInAnimation.stop(); fadeOutAnimation.start() }
    NumberAnimation { id: fadeInAnimation; target: window; property: "opacity"; to: 1; duration: 200; easing.type: Easing.OutQuad }
    NumberAnimation {
        id: fadeOutAnimation
        target: window
        property: "opacity"
        to: 0
        duration: 150
        easing.type: Easing.OutQuad
        onFinished: window.hide()
    }

    // The seconds and the bar move on every second while it shows.
    Timer { interval: 1000; repeat: true; running: window.visible; onTriggered: vm.tick() }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.color: "#d1d1d6"
    }

    Column {
        x: 16
        y: 14
        width: window.width - 32
        spacing: 10
        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 32
                height: 32
                radius: 16
                color: Qt.rgba(0.04, 0.52, 1, 0.12)
                Symbol { anchors.centerIn: parent; name: "eye.fill"; color: window.blue; size: 20 }
            }
            Column {
                width: parent.width - 32 - seconds.width - 22 - 36
                spacing: 2
                Text { text: "Rest your eyes"; font.pixelSize: 14; font.weight: Font.DemiBold; color: "#1c1c1e" }
                Text {
                    width: parent.width
                    text: vm.eyeBreakInstruction
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: "#6e6e73"
                }
            }
            Text {
                id: seconds
                objectName: "eyeSeconds"
                text: vm.eyeBreakSecondsText
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: window.blue
            }
            Rectangle {
                width: 22
                height: 22
                radius: 5
                color: closeArea.containsMouse ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: "Dismiss eye break"
                Accessible.onPressAction: vm.eyeDismiss()
                Symbol { anchors.centerIn: parent; name: "xmark"; color: "#6e6e73"; size: 11 }
                MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; onClicked: vm.eyeDismiss() }
                ToolTip.visible: closeArea.containsMouse
                ToolTip.delay: 600
                ToolTip.text: "Dismiss eye break"
            }
        }
        Rectangle {
            width: parent.width
            height: 5
            radius: 3
            color: Qt.rgba(0, 0, 0, 0.08)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, vm.eyeBreakProgress))
                height: parent.height
                radius: 3
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#64d2ff" }
                    GradientStop { position: 1; color: window.blue }
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Rectangle {
                objectName: "eyeDismiss"
                width: dismissRow.implicitWidth + 20
                height: 28
                radius: 7
                color: dismissArea.containsMouse ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: "Dismiss"
                Accessible.onPressAction: vm.eyeDismiss()
                Row {
                    id: dismissRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { name: "xmark"; color: "#3a3a3c"; size: 11; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Dismiss"; font.pixelSize: 13; color: "#3a3a3c"; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea { id: dismissArea; anchors.fill: parent; hoverEnabled: true; onClicked: vm.eyeDismiss() }
            }
            Rectangle {
                objectName: "eyeDone"
                width: doneRow.implicitWidth + 22
                height: 28
                radius: 7
                color: doneArea.pressed ? Qt.darker(window.blue, 1.2) : window.blue
                Accessible.role: Accessible.Button
                Accessible.name: "Done"
                Accessible.onPressAction: vm.eyeDone()
                Row {
                    id: doneRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { name: "checkmark"; color: "white"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Done"; font.pixelSize: 13; font.weight: Font.DemiBold; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea { id: doneArea; anchors.fill: parent; onClicked: vm.eyeDone() }
            }
        }
    }
}
