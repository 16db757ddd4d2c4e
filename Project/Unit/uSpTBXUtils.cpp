/*
 * Resizes tool-bar and menu items as a per cent of the standard 8-point size, applied to the
 * form's default pixel size; the form-wide pass only touches widgets that already carry the
 * per-cent property.
 */
#include "uSpTBXUtils.h"

#include "ufZvForm.h"

#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {
const char *const kPercent = "FontSizePercent";
}

void SpTBXSetItemFontSize(QWidget *item, int fontSize)
{
    // For example, 10 points gives 125 per cent, and 9 gives 112 because integer division
    // truncates; an unchanged per cent returns early without resetting the font.
    const int percent = fontSize * 100 / 8;
    if (item->property(kPercent).toInt() == percent)
        return;
    item->setProperty(kPercent, percent);
    QFont f = item->font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(TfZvForm::DefaultFont().pixelSize() * percent / 100.0))));
    item->setFont(f);
}

void SpTBXSetFormFontSize(QWidget *form, int fontSize)
{
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->property(kPercent).isValid())
            SpTBXSetItemFontSize(w, fontSize);
}
