// The card on paper from the window: "打印名片…" and Ctrl+P open the print
// preview, "导出 PDF…" writes the page or sheet through the chooser, and a
// QPrinter printing to a PDF file (no real printer needed) gets the card at
// its true size with its texts.
#include <QContextMenuEvent>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/card_sharing.h"
#include "app/controls.h"
#include "app/draw_panel.h"
#include "app_testing.h"
#include "card/card_sheet.h"
#include "files/common_dlg.h"
#include "support/pdf_tools.h"

namespace {

// Each test gets a freshly launched window whose name and age boxes hold 钱小女 and 33. These are the
// texts the PDF checks look for.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = apptest::launch();
        ASSERT_TRUE(window);
        window->control<app::EditBox>(QStringLiteral("编辑框2"))->setText(QStringLiteral("钱小女"));
        window->control<app::EditBox>(QStringLiteral("编辑框3"))->setText(QStringLiteral("33"));
    }
    void TearDown() override {
        // Both hooks are reset because the tests install lambdas that capture their locals by
        // reference, and a later test must not reach them.
        files::CommonDlg::setChooser({});
        app::setPrintChoiceQuestion({});
    }
    app::DrawPanel* canvas() const { return window->control<app::DrawPanel>(QStringLiteral("画板1")); }

    // Opens the card's menu and triggers the item with `text`.
    void chooseFromMenu(const QString& text) {
        // The timer is queued before the context event is sent, so it runs while the menu opened
        // by that event is the active popup. With no popup open it does nothing. It triggers every
        // action whose text matches, then closes the menu so the event send can return.
        QTimer::singleShot(0, [text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->text() == text) action->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), canvas()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(canvas(), &event);
    }

    std::unique_ptr<app::Window> window;
};

TEST_F(PrintingTest, ExportPdfWritesTheWindowsCardOnceOrAsAFullSheet) {
    TESS_SKIP_WITHOUT_PDF_TOOLS();
    QTemporaryDir dir;
    // names is how often the name appears in the PDF text. One card writes it twice, so OneCard
    // gives 2 and a full sheet of eight cards gives 16.
    for (const auto& [choice, names] :
         {std::pair{card::PrintChoice::OneCard, 2}, std::pair{card::PrintChoice::FullSheet, 16}}) {
        SCOPED_TRACE(names);
        const QString path = dir.filePath(QStringLiteral("card-%1.pdf").arg(names));
        files::ChooserRequest asked;
        // The chooser hook records the request and answers with a path in the temporary folder.
        // The question hook returns this pass's choice, so no dialog is shown.
        files::CommonDlg::setChooser([&](const files::ChooserRequest& request) -> std::optional<QString> {
            asked = request;
            return path;
        });
        app::setPrintChoiceQuestion([chosen = choice](QWidget*) { return std::optional(chosen); });
        chooseFromMenu(QStringLiteral("导出 PDF…"));
        EXPECT_EQ(asked.kind, files::DialogKind::Save);
        ASSERT_EQ(asked.nameFilters.size(), 1);
        EXPECT_TRUE(asked.nameFilters[0].contains(QStringLiteral("*.pdf")));
        // The suggested file name is built from the name box, so it ends with 钱小女.pdf.
        EXPECT_TRUE(asked.initialFileName.endsWith(QStringLiteral("钱小女.pdf")))
            << asked.initialFileName.toStdString();
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(support::pdfPages(path), 1);
        // The name is written twice on every card.
        EXPECT_EQ(support::pdfText(path).count(QStringLiteral("钱小女")), names);
        EXPECT_TRUE(support::pdfText(path).contains(QStringLiteral("33")));
    }

    // A cancelled question writes nothing and asks for no place.
    int openings = 0;
    files::CommonDlg::setChooser([&](const files::ChooserRequest&) -> std::optional<QString> {
        ++openings;
        return std::nullopt;
    });
    // An empty optional is a cancelled question. The chooser count staying at 0 shows that the
    // place is asked for only after a choice.
    app::setPrintChoiceQuestion([](QWidget*) { return std::optional<card::PrintChoice>(); });
    chooseFromMenu(QStringLiteral("导出 PDF…"));
    EXPECT_EQ(openings, 0);
}

// Prints through app::printCard straight into a PDF-format QPrinter, without the window. Fixed
// inputs and a fixed date keep the output the same from day to day.
TEST_F(PrintingTest, PrintingToAPdfFileThroughQPrinterNeedsNoPrinter) {
    TESS_SKIP_WITHOUT_PDF_TOOLS();
    QTemporaryDir dir;
    card::CardInputs inputs;
    inputs.name = QStringLiteral("钱小女");
    inputs.sex = QStringLiteral("女");
    inputs.age = QStringLiteral("33");
    const card::PrintedCard printed = card::printedCard(inputs, {2025, 1, 9});
    // Repeated for A4 and Letter. Each pass checks one page, a page width within 1 point of the
    // paper, and 16 copies of 钱, which is two per card on eight cards.
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(QStringLiteral("printed-%1.pdf").arg(int(paper)));
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(paper));
        ASSERT_TRUE(app::printCard(printer, printed, card::PrintChoice::FullSheet));
        EXPECT_EQ(support::pdfPages(path), 1);
        const QSizeF points = support::pdfPageSizePoints(path);
        EXPECT_NEAR(points.width(), QPageSize(paper).sizePoints().width(), 1);
        EXPECT_EQ(support::pdfText(path).count(QStringLiteral("钱")), 16);

        // The sheet's cards where the sheet geometry puts them: the inked
        // box around the grid (the cut marks start 1.5 mm out) is the grid.
        const card::SheetGeometry sheet = *card::sheetGeometry(QPageSize(paper));
        // The page is rendered at 150 dpi, where 25.4 mm becomes 150 dots.
        const QImage page = support::pdfPage(path, 1, 150);
        // The union of the first and the last card rectangles is the whole grid in millimetres.
        const QRectF mm = sheet.cardRectMm(0) | sheet.cardRectMm(7);
        const QRect expected = QRectF(support::mmToDots(mm.left(), 150), support::mmToDots(mm.top(), 150),
                                      support::mmToDots(mm.width(), 150), support::mmToDots(mm.height(), 150))
                                   .toRect();
        // The search box is 6 dots (about 1 mm) wider on each side. The cut marks start 1.5 mm
        // (about 9 dots) out, so they stay outside it and only the grid's ink is measured. Size
        // may round at both edges, hence 2 dots of slack against 1 for position.
        const QRect found = support::inkedBox(page, expected.adjusted(-6, -6, 6, 6));
        EXPECT_NEAR(found.left(), expected.left(), 1);
        EXPECT_NEAR(found.top(), expected.top(), 1);
        EXPECT_NEAR(found.width(), expected.width(), 2);
        EXPECT_NEAR(found.height(), expected.height(), 2);
    }
}

// Both routes are tried: Ctrl+P in the name box and the menu item. The 100 ms timer looks for the
// modal preview, notes that it opened and rejects it, so the key or menu call can return.
TEST_F(PrintingTest, CtrlPAndTheMenuOpenThePrintPreview) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        bool opened = false;
        QTimer::singleShot(100, [&] {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                preview->reject();
            }
        });
        if (byKey) {
            app::EditBox* name = window->control<app::EditBox>(QStringLiteral("编辑框2"));
            name->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(name, Qt::Key_P, Qt::ControlModifier);
        } else {
            chooseFromMenu(QStringLiteral("打印名片…"));
        }
        EXPECT_TRUE(opened);
    }
}

}  // namespace
