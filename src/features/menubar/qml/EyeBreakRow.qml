import QtQuick
import QtQuick.Controls.Basic

// The eye-break reminder in the popover while one runs: the exercise, the
// seconds left, progress, "Done" and dismiss.
Rectangle {
    id: row
    // Set by the popover; null while it is being made.
    property var vm: null
    readonly property color blue: "#0a84ff"
    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: Qt.rgba(0.04, 0.52, 1, 0.10)

    Column {
        id: column
        x: 12
        y: 12
        width: row.width - 24
        spacing: 10
        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 28
                height: 28
                radius: 14
                color: Qt.rgba(0.04, 0.52, 1, 0.12)
                Symbol { anchors.centerIn: parent; name: "eye.fill"; color: row.blue; size: 16 }
            }
            Column {
                width: parent.width - 28 - seconds.width - 20
                spacing: 2
                Text { text: "Rest your eyes"; font.pixelSize: 13; font.weight: Font.DemiBold; color: "#1c1c1e" }
                Text {
                    width: parent.width
                    text: row.vm ? row.vm.eyeBreakInstruction : ""
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: "#6e6e73"
                }
            }
            Text {
                id: seconds
                text: row.vm ? row.vm.eyeBreakSecondsText : ""
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: row.blue
            }
        }
        Rectangle {
            width: parent.width
            height: 4
            radius: 3
            color: Qt.rgba(0, 0, 0, 0.08)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, row.vm ? row.vm.eyeBreakProgress : 0))
                height: parent.height
                radius: 3
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#64d2ff" }
                    GradientStop { position: 1; color: row.blue }
                }
            }
        }
        Row {
            spacing: 8
            Rectangle {
                objectName: "eyeDone"
                width: doneRow.implicitWidth + 20
                height: 24
                radius: 6
                color: doneArea.pressed ? Qt.darker(row.blue, 1.2) : row.blue
                Accessible.role: Accessible.Button
                Accessible.name: "Done"
                Accessible.onPressAction: row.vm.eyeDone()
                Row {
                    id: doneRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { name: "checkmark"; color: "white"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Done"; font.pixelSize: 12; font.weight: Font.DemiBold; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea { id: doneArea; anchors.fill: parent; onClicked: row.vm.eyeDone() }
            }
            Rectangle {
                width: 24
                height: 24
                radius: 6
                color: dismissArea.containsMouse ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: "Dismiss eye break"
                Accessible.onPressAction: row.vm.eyeDismiss()
                Symbol { anchors.centerIn: parent; name: "xmark"; color: "#6e6e73"; size: 12 }
                MouseArea { id: dismissArea; anchors.fill: parent; hoverEnabled: true; onClicked: row.vm.eyeDismiss() }
                ToolTip.visible: dismissArea.containsMouse
                ToolTip.delay: 600
                ToolTip.text: "Dismiss eye break"
            }
        }
    }
}
