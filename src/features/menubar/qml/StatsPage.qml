import QtQuick

// The statistics page in the popover: the streak and its milestones,
// today's figures and break kinds, the last seven days as two small bar
// charts, and the week's identity message.
Column {
    id: page
    property var vm: null
    readonly property var stats: vm ? vm.stats : null
    spacing: 16

    function colour(name) {
        switch (name) {
        case "green": return "#30d158"
        case "orange": return "#ff9f0a"
        case "red": return "#ff453a"
        case "blue": return "#0a84ff"
        case "purple": return "#bf5af2"
        case "white": return "white"
        default: return "#6e6e73"
        }
    }

    component Divider: Rectangle { width: page.width; height: 1; color: "#e5e5ea" }
    component Caption: Text { font.pixelSize: 11; color: "#6e6e73" }
    component Heading: Text { font.pixelSize: 13; font.weight: Font.DemiBold; color: "#1c1c1e" }

    // Header.
    Item {
        width: parent.width
        height: 24
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Movement Stats"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: "#1c1c1e"
        }
        Text {
            objectName: "statsDone"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Done"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: "#0a84ff"
            Accessible.role: Accessible.Button
            Accessible.name: "Done"
            Accessible.onPressAction: page.vm.back()
            MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: page.vm.back() }
        }
    }

    // Streak.
    Column {
        spacing: 4
        Row {
            spacing: 6
            Symbol {
                name: page.stats ? page.stats.streakIcon : "flame"
                color: page.colour(page.stats ? page.stats.streakIconColor : "")
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "streakText"
                text: page.stats ? page.stats.streakText : ""
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: "#1c1c1e"
            }
        }
        Row {
            visible: page.stats !== null && page.stats.reachedText !== ""
            spacing: 4
            Symbol { name: page.stats ? page.stats.reachedIcon : ""; color: "#6e6e73"; size: 12; anchors.verticalCenter: parent.verticalCenter }
            Caption { text: page.stats ? page.stats.reachedText : "" }
        }
        Caption {
            visible: text !== ""
            text: page.stats ? page.stats.nextMilestoneText : ""
        }
    }

    Divider {}

    // Today.
    Column {
        width: parent.width
        spacing: 8
        Heading { text: "Today" }
        Row {
            width: parent.width
            Repeater {
                model: page.stats ? [
                    { value: String(page.stats.todayCompleted), colour: "green", caption: "Completed" },
                    { value: String(page.stats.todaySkipped), colour: "red", caption: "Skipped" },
                    { value: page.stats.complianceText, colour: page.stats.complianceColor, caption: "Compliance" }
                ] : []
                Column {
                    required property var modelData
                    width: page.width / 3
                    Text {
                        text: modelData.value
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        color: page.colour(modelData.colour)
                    }
                    Caption { text: modelData.caption }
                }
            }
        }
    }

    Divider {}

    // Break kinds.
    Column {
        width: parent.width
        spacing: 8
        Heading { text: "Break Types" }
        Row {
            width: parent.width
            Repeater {
                model: page.stats ? page.stats.breakKinds : []
                Column {
                    required property var modelData
                    width: page.width / 4
                    spacing: 2
                    Row {
                        spacing: 4
                        Symbol { name: modelData.icon; color: page.colour(modelData.color); size: 14; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: String(modelData.count); font.pixelSize: 15; font.weight: Font.DemiBold; color: "#1c1c1e" }
                    }
                    Caption { text: modelData.caption }
                }
            }
        }
    }

    Divider {}

    // The week.
    Column {
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            height: weekLabel.implicitHeight
            Text { id: weekLabel; text: "This week"; font.pixelSize: 13; color: "#6e6e73" }
            Caption { anchors.right: parent.right; text: page.stats ? page.stats.weeklyLine : "" }
        }
        Caption {
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: page.stats ? page.stats.weeklyPlaceholder : ""
        }
        Caption {
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: page.stats ? page.stats.compliancePlaceholder : ""
        }
        // Compliance: one bar per day with breaks due, the 70 % rule dashed.
        Column {
            visible: page.stats !== null && page.stats.complianceChartShown
            width: parent.width
            spacing: 4
            Caption { text: "Compliance" }
            Item {
                id: complianceChart
                objectName: "complianceChart"
                width: parent.width
                height: 80
                Row {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: parent.height - 14
                    spacing: 6
                    Repeater {
                        model: page.stats ? page.stats.complianceBars : []
                        Item {
                            required property var modelData
                            width: Math.min(28, (complianceChart.width - 6 * 6) / 7)
                            height: parent.height
                            Rectangle {
                                anchors.bottom: dayName.top
                                width: parent.width
                                height: Math.max(2, (parent.height - dayName.height) * modelData.value / 100)
                                radius: 3
                                color: page.colour(modelData.color)
                            }
                            Caption { id: dayName; anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter; text: modelData.day; font.pixelSize: 9 }
                        }
                    }
                }
                // "Streak threshold" at 70 %.
                Row {
                    y: 14 + (complianceChart.height - 14 - 12) * 0.3
                    spacing: 3
                    Repeater {
                        model: Math.floor(complianceChart.width / 7)
                        Rectangle { width: 4; height: 1; color: Qt.rgba(0.43, 0.43, 0.45, 0.6) }
                    }
                }
                Caption { anchors.right: parent.right; y: 0; text: "100%"; font.pixelSize: 9 }
            }
        }
        // Sessions: completed and skipped stacked per day.
        Column {
            visible: page.stats !== null && page.stats.sessionsChartShown
            width: parent.width
            spacing: 4
            Caption { text: "Sessions" }
            Item {
                id: sessionsChart
                objectName: "sessionsChart"
                width: parent.width
                height: 80
                readonly property int most: {
                    let most = 1
                    for (const bar of (page.stats ? page.stats.sessionBars : []))
                        most = Math.max(most, bar.completed + bar.skipped)
                    return most
                }
                Row {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: parent.height
                    spacing: 6
                    Repeater {
                        model: page.stats ? page.stats.sessionBars : []
                        Item {
                            required property var modelData
                            width: Math.min(28, (sessionsChart.width - 6 * 6) / 7)
                            height: parent.height
                            readonly property real unit: (height - label.height - 2) / sessionsChart.most
                            Rectangle {
                                id: completedBar
                                anchors.bottom: label.top
                                width: parent.width
                                height: modelData.completed * parent.unit
                                radius: 3
                                color: "#30d158"
                            }
                            Rectangle {
                                anchors.bottom: completedBar.top
                                width: parent.width
                                height: modelData.skipped * parent.unit
                                radius: 3
                                color: "#ff453a"
                            }
                            Caption { id: label; anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter; text: modelData.day; font.pixelSize: 9 }
                        }
                    }
                }
            }
        }
    }

    // The week's identity message.
    Column {
        visible: page.stats !== null && page.stats.identityMessage !== ""
        width: parent.width
        spacing: 6
        Divider {}
        Caption { width: parent.width; wrapMode: Text.WordWrap; text: page.stats ? page.stats.identityMessage : "" }
        Text {
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: page.stats ? page.stats.topTierMessage : ""
            font.pixelSize: 11
            color: "#30d158"
        }
    }
}
