#pragma once
// The template chooser: every RTF template of a folder and its subfolders as a
// tall row showing a preview of the template's first page, numbered and
// captioned with its path; a check box decides whether the page's document
// stays (the generated one is appended to it) or is replaced.
#include "ufSimpleDialog.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <memory>
#include <vector>

class QCheckBox;
class VirtualTree;
struct VirtualNode;

// One listed template: its document in the native stream, converted from RTF once.
class TRVFFileInfo {
public:
    QString FileName; // full path
    QByteArray Stream;
    // The last preview drawn, kept while the row keeps its size.
    QImage Preview;
};

// The RTF files of Folder (with a trailing "/") and of all its subfolders, full
// paths, each folder's own files first, by name. Links to folders are not followed.
QStringList FindTemplateFiles(const QString &Folder);
// The warning naming templates that were left out, one "path — reason" line each.
QString RefusedTemplatesText(const QStringList &Lines);
// "Файл: " and the path, relative to the program folder when it lies in it.
QString TemplateCaption(const QString &FileName);

class TfSelectTemplate : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfSelectTemplate(QWidget *parent = nullptr);
    ~TfSelectTemplate() override;

    std::vector<std::unique_ptr<TRVFFileInfo>> Templates;
    QString TemplatePath;     // the template file or folder given
    bool KeepOriginal = false; // in and out
    QString FileName;          // out: the chosen template

    VirtualTree *vdt = nullptr;
    QCheckBox *chkKeepOriginal = nullptr;

    void SetParams(const QString &Path, bool KeepOriginal);
    TRVFFileInfo *NodeInfo(VirtualNode *Node) const;
    void tmrTimer();
    // A few templates share the tree's height; more keep the row height and scroll.
    void FitRows();
    void vdtColumnDblClick();
    // Scrolls a quarter of the row height, towards the end for a negative delta.
    void vdtMouseWheel(int Delta);

protected:
    void LoadData() override;
    void SaveData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void vdtDrawNode(QPainter &p, VirtualNode *node, const QRect &cell) const;
};

// Runs the chooser on Path. FileName is empty afterwards when no template was
// chosen; KeepOriginal changes only on OK.
void SelectTemplate(const QString &Path, bool &KeepOriginal, QString &FileName);
