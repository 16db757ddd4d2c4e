#pragma once
// The help window: the contents of the help topics on the left, the topic on
// the right, back and forward over the topics shown. Topics are files the
// rich-text layer reads (RTF or its native stream), listed in one ini section
// as "code=file;title"; they link to each other with "HelpFile://code".
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QPushButton;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QWidget;
class RichDocument;

// The contents: topic codes with "file;title", in the order of the ini section.
class TZvRVHelpContent {
public:
    QString Folder; // the topic files are relative to it; ends in "/" or is empty

    void SetFolder(const QString &folder);
    // Reads the section's keys in file order, adding to what is there; a key
    // with an empty value removes its code. False when the file does not exist
    // or a key is not a decimal number (the keys before it stay loaded).
    bool LoadFromIni(const QString &iniFile, const QString &section);
    void SetEntry(int code, const QString &value);
    bool Exists(int code) const;
    int Count() const { return int(m_lines.size()); }
    int CodeAt(int index) const; // -1 outside 0 .. Count() - 1
    QString FileOf(int code) const;
    QString TitleOf(int code) const;
    QString ValueOf(int code) const;

private:
    QList<std::pair<int, QString>> m_lines;
};

// The history of the topics shown, oldest first.
class TZvRVHelpCursor {
public:
    int Index = -1;
    QList<int> Lines;

    int Current() const;
    int Back(bool move);
    int Forward(bool move);
    void Visit(int code);
    void Reset();
};

class TfZvRVHelp : public QWidget {
    Q_OBJECT
public:
    TfZvRVHelp();
    ~TfZvRVHelp() override;

    TZvRVHelpCursor Cursor;
    bool StayOnTop = true; // also above when asked for from a window that stays on top
    TZvRVHelpContent Content;
    std::function<void(const QString &link, QString &newLink)> LinkConverter;
    QString DocumentsFolder; // documents of this folder may be opened from topics

    QTreeWidget *vst = nullptr;
    QSplitter *spl = nullptr;
    QTextBrowser *rv = nullptr;
    QWidget *pnl = nullptr;
    QPushButton *btnPrev = nullptr, *btnNext = nullptr;

    void LoadContents(const QString &folder, const QString &iniFile, const QString &section);
    void ShowTopic(int code);
    bool LoadTopic(int code);
    bool LoadBackground(const QString &fileName);
    bool OpenHelpLink(const QString &link);
    void FillTree();
    void SelectTreeNode(int code);
    void UpdateButtons();
    static void StyleHistoryButton(QPushButton *button);

    // What a followed link does.
    enum TLinkAction { laWeb, laHelpTopic, laHelpDocument, laRefused };
    // http, https and mailto addresses (without attachments), "HelpFile://" links
    // and documents inside the help folder are followed; anything else is refused.
    // A document's real path goes to document when asked for.
    static TLinkAction ClassifyLink(const QString &link, const QString &helpFolder, QString *document = nullptr);
    // The real path of a document that may be handed to the desktop
    // (OpenableDocumentPath) lying inside folder once symbolic links are
    // followed; empty otherwise.
    static QString OpenableDocument(const QString &path, const QString &folder);
    // Follows a link of a topic (the view's link event); false when refused.
    bool rvJump(const QString &target);
    // Opens web addresses and documents; the desktop's by default.
    static std::function<bool(const QUrl &)> &UrlOpener();

    void vstChange();
    void btnPrevClick();
    void btnNextClick();
    const RichDocument &Document() const { return *m_doc; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void report(const QString &message);
    std::unique_ptr<RichDocument> m_doc;
    QPixmap m_background; // tiled under the topic's text, scrolling with it
    bool m_selecting = false;
};

// The one help window of the program, made on first use.
TfZvRVHelp *ZvRVHelp();
// Frees the help window (the end of the run).
void ZvRVHelpFree();
