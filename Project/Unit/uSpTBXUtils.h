#pragma once
// Font size of tool-bar, menu and status-bar items, kept in per cent of the
// standard 8-point font. An item is a widget that carries the property
// "FontSizePercent" (100 when it is made).
class QWidget;

void SpTBXSetItemFontSize(QWidget *item, int fontSize);
// Every item of the window.
void SpTBXSetFormFontSize(QWidget *form, int fontSize);
