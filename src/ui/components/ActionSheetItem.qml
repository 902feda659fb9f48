import QtQml

// One choice of an action sheet. `leading` and `trailing` are a glyph text
// or a Component; a row without a leading icon keeps a 24 px blank so that
// the labels line up. `value` is what the choice stands for.
QtObject {
    property string title: ""
    property var leading: undefined
    property var trailing: undefined
    property bool enabled: true
    property var value: undefined
}
