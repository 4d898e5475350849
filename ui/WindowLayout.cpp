/*
 * Loads and saves the main window's layout as decimal-text settings, one key per value, with the
 * column widths under keys made by columnKey.
 */
#include "ui/WindowLayout.h"

#include "store/SettingsStore.h"

namespace vb {

namespace {

// An empty value counts as a missing key and gives nothing; any other text goes to the conversion.
std::optional<int> readNumber(SettingsStore &settings, const QString &key) {
    const QString text = settings.get(key);
    if (text.isEmpty())
        return std::nullopt;
    return SettingsStore::toInteger(text);
}

// A missing key keeps the default, e.g. no "Height" gives 480.
int readNumber(SettingsStore &settings, const QString &key, int fallback) {
    return readNumber(settings, key).value_or(fallback);
}

void writeNumber(SettingsStore &settings, const QString &key, int value) {
    settings.set(key, QString::number(value));
}

} // namespace

// For example, column 3 gives "Col3".
QString WindowLayout::columnKey(int column) {
    return QStringLiteral("Col%1").arg(column);
}

WindowLayout WindowLayout::read(SettingsStore &settings) {
    WindowLayout layout;
    layout.height = readNumber(settings, QStringLiteral("Height"), layout.height);
    layout.width = readNumber(settings, QStringLiteral("Width"), layout.width);
    // Top and Left stay empty when missing, so the window system places the window.
    layout.top = readNumber(settings, QStringLiteral("Top"));
    layout.left = readNumber(settings, QStringLiteral("Left"));
    layout.listHeight = readNumber(settings, QStringLiteral("HSplit"), layout.listHeight);
    layout.treeWidth = readNumber(settings, QStringLiteral("VSplit"), layout.treeWidth);
    for (int column = 0; column < kColumnCount; ++column)
        layout.columns[column] = readNumber(settings, columnKey(column), layout.columns[column]);
    return layout;
}

void WindowLayout::write(SettingsStore &settings) const {
    // An unknown position is saved as "0", so the next read gives 0 rather than nothing.
    writeNumber(settings, QStringLiteral("Top"), top.value_or(0));
    writeNumber(settings, QStringLiteral("Left"), left.value_or(0));
    writeNumber(settings, QStringLiteral("Height"), height);
    writeNumber(settings, QStringLiteral("Width"), width);
    writeNumber(settings, QStringLiteral("HSplit"), listHeight);
    writeNumber(settings, QStringLiteral("VSplit"), treeWidth);
    for (int column = 0; column < kColumnCount; ++column)
        writeNumber(settings, columnKey(column), columns[column]);
}

} // namespace vb
