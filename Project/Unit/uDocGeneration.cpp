/*
 * Builds a generated document into a page. TPageGenOptions::Read takes the tab's generator
 * settings. TDocGeneration::Execute asks whether to replace the page, lets the caller choose plan
 * elements and a template through its callbacks, runs the chosen generator and inserts its
 * editor's document. A missing callback or a refused step ends Execute with false before the page
 * is touched. InsertGenerated and CopyDocument do the insertion inside an undo group, either
 * replacing the whole page or appending after it.
 */
#include "uDocGeneration.h"

#include "Dialogs/MessageDialog.h"
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "uGlobals.h"
#include "uRVGenerators.h"

#include <QTextCursor>

TPageGenOptions TPageGenOptions::Read(int TabNumber)
{
    TPageGenOptions o;
    // Without TabOptions every field keeps its default.
    if (!TabOptions)
        return o;
    o.GeneratorKind = TabOptions->GeneratorKind(TabSectionPrefix, TabNumber);
    o.UseDefaultTemplateOnly = TabOptions->UseDefaultTemplateOnly(TabSectionPrefix, TabNumber);
    o.DefaultTemplate = TabOptions->DefaultTemplate(TabSectionPrefix, TabNumber);
    o.ShowTreeLevel = TabOptions->GeneratorShowTreeLevel(TabSectionPrefix, TabNumber);
    return o;
}

bool TDocGeneration::Execute()
{
    // Reset first so a run that stops early keeps no elements from an earlier run.
    Levels = TPlanLevels();
    // Only the kinds after gkNone up to gkCalendarPlan are built. Any other value, or a missing
    // generator or page, fails at once.
    if (Options.GeneratorKind <= gkNone || Options.GeneratorKind > gkCalendarPlan || !Generator || !Page)
        return false;
    bool keepOriginal = false;

    // The question, unless a chooser asks it through its check box.
    if ((Options.UseDefaultTemplateOnly && Options.ShowTreeLevel == 0) || Options.DefaultTemplate.isEmpty()) {
        // A missing callback counts as Cancel. No keeps the old text and appends the new one, Yes
        // replaces it, and anything else stops.
        const int answer = AskReplaceDocument ? AskReplaceDocument() : mrCancel;
        if (answer == mrNo)
            keepOriginal = true;
        else if (answer != mrYes)
            return false;
    }

    if (Options.ShowTreeLevel > 0) {
        TPlanLevels chosen;
        if (!SelectPlanElement || !SelectPlanElement(keepOriginal, chosen))
            return false;
        // Whatever the chooser put in Level1 is replaced by Programme; Level2 and Level3 come from
        // the choice.
        Levels = chosen;
        Levels.Level1 = Programme;
    }

    QString templateFile;
    if (!Options.DefaultTemplate.isEmpty()) {
        // TemplatesFolder is joined as it stands, without a separator of its own.
        templateFile = TemplatesFolder + Options.DefaultTemplate;
        // Unless the default is the only template allowed, the chooser starts from it and an empty
        // answer cancels. With no default template, the generators get an empty name.
        if (!Options.UseDefaultTemplateOnly)
            templateFile = SelectTemplate ? SelectTemplate(templateFile, keepOriginal) : QString();
        if (templateFile.isEmpty())
            return false;
    }

    bool built = false;
    switch (Options.GeneratorKind) {
    case gkTitlePage:
        // Without a chosen element the title page still names the programme.
        built = Generator->GenerateTitlePage(Levels.Level1 ? Levels.Level1 : Programme, Levels.Level2, Levels.Level3,
                                             templateFile);
        break;
    case gkPlaceholderTable:
        built = Generator->GeneratePlaceholderTable(templateFile);
        break;
    case gkStudyPlan:
        built = Generator->GenerateStudyPlan();
        break;
    case gkCalendarPlan:
        built = Generator->GenerateCalendarPlan(templateFile);
        break;
    default:
        break;
    }
    // A generator that failed leaves the page as it was.
    if (!built)
        return false;
    InsertGenerated(*Generator->Editor, Page, keepOriginal);
    return true;
}

int AskReplaceDocumentBox()
{
    // Returns the button pressed; Execute reads mrYes, mrNo and mrCancel from it.
    return MessageDlg(QStringLiteral("Документ уже содержит текст!\r\n\r\n"
                                     "- Чтобы полностью заменить исходный документ новым, нажмите \"Да\".\r\n"
                                     "- Для возможности сравнить новый и текущий документы нажмите \"Нет\", \r\n"
                                     "  при этом новый будет добавлен в конец текущего документа.\r\n"
                                     "- Для отмены генерации нового документа нажмите \"Отмена\"."),
                      mtConfirmation, mbYes | mbNo | mbCancel);
}

void InsertGenerated(RichDocument &Generated, PageEditor *Page, bool KeepOriginal)
{
    // One undo group holds the blank paragraphs and the inserted text, so a single undo takes back
    // the whole generation.
    Page->beginUndoGroup();
    if (KeepOriginal) {
        // Two empty paragraphs of the normal styles, then the new document on a
        // paragraph of its own.
        RichDocument &doc = Page->doc();
        QTextCursor c = Page->textCursor();
        c.movePosition(QTextCursor::End);
        for (int i = 0; i < 3; ++i)
            c.insertBlock(doc.blockFormat(0), doc.charFormat(0));
        Page->setTextCursor(c);
    }
    // The page is replaced only when the original is not kept. Otherwise the text goes in at the
    // cursor just moved to the end.
    CopyDocument(Generated, Page, !KeepOriginal);
    Page->endUndoGroup();
    Page->setModified(true);
}

void CopyDocument(RichDocument &Source, PageEditor *Target, bool Replace)
{
    // The source is serialized first and then inserted as bytes. With Replace, the insert
    // overwrites a selection covering the whole page.
    const QByteArray stream = NativeStream::write(Source);
    if (Replace)
        Target->selectAll();
    Target->beginUndoGroup();
    Target->insertBytes(stream);
    Target->endUndoGroup();
}
