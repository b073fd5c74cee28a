import QtQuick
import Stirwell.Symbols

// A symbol of Stirwell's icon set, drawn in one colour.
SymbolItem {
    property real size: 24
    width: size
    height: size
    smooth: true
}
