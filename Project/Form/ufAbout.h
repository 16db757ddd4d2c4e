#pragma once
// The About box: the product's title, credits and authors, its line with the
// school year, and the two logos that lead to the publisher's and the
// developer's sites.
#include "ufZvForm.h"

#include <QDate>

class QLabel;
class QPixmap;

class TfAbout : public TfZvForm {
    Q_OBJECT
public:
    explicit TfAbout(QWidget *parent = nullptr);

    QWidget *pnl = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblCredits = nullptr;
    QLabel *imgLogo2 = nullptr;
    QLabel *txtAppType = nullptr;

    bool FormKeyDown(QKeyEvent *event) override;

    void imgLogoClick();
    void lblCreditsClick();
    void imgLogo2Click();

    // "2026/2027": from June on, the year that begins in September; before June, the running one.
    static QString SchoolYear(const QDate &date);
    // The product's title with the school year of the date.
    static QString ProductLine(const QDate &date);
    // The two logos, drawn at the given size.
    static QPixmap PublisherLogo(int size);
    static QPixmap DeveloperLogo(int size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSite(const QString &key);
};

// Shows the About box modally.
void ShowAbout();
// Opens the web address held by a Global.ini setting, with the product parameters added.
void OpenProductSite(const QString &key);
