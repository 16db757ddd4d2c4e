#pragma once
// Generation of a document page: which questions are asked, which plan elements
// and which template are used, which generator operation runs, and how its
// result reaches the page. The document window supplies the dialogs.
#include <QString>

#include <functional>

class PageEditor;
class RichDocument;
class TPlanElement;
class TRvUMKGenerator;

// The generation keys of one page's option section.
struct TPageGenOptions {
    int GeneratorKind = 0;
    bool UseDefaultTemplateOnly = true;
    QString DefaultTemplate;
    int ShowTreeLevel = 0;

    // From the global option reader, the "Tab" section of the page kind.
    static TPageGenOptions Read(int TabNumber);
};

// The programme, section and topic a page is generated for; nullptr where none.
struct TPlanLevels {
    TPlanElement *Level1 = nullptr;
    TPlanElement *Level2 = nullptr;
    TPlanElement *Level3 = nullptr;
};

class TDocGeneration {
public:
    TPageGenOptions Options;
    QString TemplatesFolder;            // with a trailing "/"
    TRvUMKGenerator *Generator = nullptr; // not owned
    PageEditor *Page = nullptr;           // not owned
    TPlanElement *Programme = nullptr;    // the window's work programme
    TPlanLevels Levels;                   // out: kept also when a later step stops

    // mrYes, mrNo; anything else cancels.
    std::function<int()> AskReplaceDocument;
    // The plan element chooser; false when cancelled.
    std::function<bool(bool &KeepOriginal, TPlanLevels &Chosen)> SelectPlanElement;
    // The template chooser opened on Path; an empty result when cancelled.
    std::function<QString(const QString &Path, bool &KeepOriginal)> SelectTemplate;

    // True when a document was built and put into the page.
    bool Execute();
};

// The question before generation: mrYes replaces, mrNo appends, else cancel.
int AskReplaceDocumentBox();

// Copies the generated document into the page as one undoable edit and marks
// the page modified: in place of its text, or after it with two empty
// paragraphs between.
void InsertGenerated(RichDocument &Generated, PageEditor *Page, bool KeepOriginal);
// Inserts Source at Target's caret (in place of all of Target's text when
// Replace), as one editing operation.
void CopyDocument(RichDocument &Source, PageEditor *Target, bool Replace);
