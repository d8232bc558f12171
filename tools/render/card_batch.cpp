/*
 * Reads a CSV list of cards and makes one card per data row, as image files, as pages of a PDF, or
 * both. renderBatch maps the header's fields to columns and turns each data row into either a
 * CardJob or the first problem found in it. It then passes the rows to makeCards, which runs
 * worker threads that each own a CardRenderer and share a mutex, a condition variable, the
 * outcomes vector and two counters. The calling thread takes the outcomes back in row order and
 * hands each to a callback, which counts written cards, reports problems and adds printed cards to
 * the PDF. The PDF is written only after every row is done.
 */
#include "card_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <sched.h>

#include "card/card_image.h"
#include "card/card_layout.h"
#include "card/photo_path.h"
#include "card_renderer.h"
#include "csv_table.h"
#include "files/write_file.h"
#include "job_fields.h"

namespace render {

namespace {

// The enumerators are indexes into kColumnNames and fieldOf, so their order must match
// kColumnNames; ColumnCount sizes both arrays.
enum Column { Name, Sex, Age, Template, Photo, Date, File, Fit, Crop, ColumnCount };

const std::array<QString, ColumnCount> kColumnNames = {
    QStringLiteral("name"),     QStringLiteral("sex"),   QStringLiteral("age"),
    QStringLiteral("template"), QStringLiteral("photo"), QStringLiteral("date"),
    QStringLiteral("file"),     QStringLiteral("fit"),   QStringLiteral("crop"),
};

// Gives "name, sex, age, template, photo, date, file, fit, crop" for the messages.
QString knownColumnsText() { return QStringList(kColumnNames.begin(), kColumnNames.end()).join(QStringLiteral(", ")); }

// Rejects an empty name, any name containing '/', "." and "..": "sub/a.png" fails, while "a b.png"
// passes.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QStringLiteral(".") &&
           name != QStringLiteral("..");
}

// A data row: its line, what is wrong with it before any card is made, and
// its card.
struct Row {
    // The record's line in the CSV file, which error messages show.
    int line = 0;
    // Empty when the row is usable; otherwise the worker skips the card and hands this text on as
    // the outcome.
    QString problem;
    CardJob job;
};

// Makes the rows' cards on `options.workers` threads (every core for 0) and
// hands each row's outcome to `done` on the calling thread, in the rows'
// order: the problem (empty when the card was made) and, when `printed` is
// asked for, the card for paper. Workers run at most a few rows ahead of
// the row being handed over, so that only a few cards for paper are kept.
//
// Each worker makes its cards in a card document of its own (its photo
// decoder and canvases), so no picture state is shared between them.
void makeCards(const std::vector<Row>& rows, const BatchOptions& options, bool images, bool printed,
               const std::function<void(int, const QString&, card::PrintedCard*)>& done) {
    // ready is set under the mutex, and the calling thread waits for it before taking the outcome.
    struct Outcome {
        bool ready = false;
        QString problem;
        std::unique_ptr<card::PrintedCard> printed;
    };
    const int total = static_cast<int>(rows.size());
    // With 0 workers on 8 cores and 3 rows this gives 3. With no rows the upper bound is max(1, 0)
    // = 1, so one worker starts and returns at once.
    const int workers = std::clamp(options.workers > 0 ? options.workers : availableCores(), 1, std::max(1, total));
    // A worker claims a row only while its index is below handed + ahead. With 2 workers, at most
    // 8 rows past the last one handed over can be claimed, which bounds how many printed cards are
    // held at once.
    const int ahead = 4 * workers;
    std::vector<Outcome> outcomes(rows.size());
    std::mutex mutex;
    std::condition_variable changed;
    // next is the next row to claim; handed is the number of rows already passed to done. Both are
    // read and changed only under mutex.
    int next = 0;
    int handed = 0;

    const auto work = [&] {
        CardRenderer renderer;
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex);
                // Wakes either to exit, once every row is claimed, or when the window has room.
                // Without the first condition, workers would wait forever after the last row.
                changed.wait(lock, [&] { return next >= total || next < handed + ahead; });
                if (next >= total) return;
                index = next++;
            }
            // rows is not changed while the threads run, so it is read without the lock.
            const Row& row = rows[size_t(index)];
            Outcome outcome;
            outcome.problem = row.problem;
            // With no output folder, the image is neither composed nor written; only the printed
            // card is made.
            if (outcome.problem.isEmpty() && images) {
                outcome.problem = renderer.compose(row.job);
                if (outcome.problem.isEmpty()) outcome.problem = renderer.write(row.job);
            }
            // The printed card is made only when the row had no problem and the image step, if
            // any, succeeded.
            if (outcome.problem.isEmpty() && printed) {
                outcome.printed = std::make_unique<card::PrintedCard>();
                outcome.problem = renderer.composePrinted(row.job, *outcome.printed);
            }
            {
                const std::lock_guard lock(mutex);
                outcome.ready = true;
                outcomes[size_t(index)] = std::move(outcome);
            }
            // notify_all wakes the calling thread, which waits for this index, and also any worker
            // blocked by the window.
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i) threads.emplace_back(work);
    // The calling thread takes outcomes strictly in index order, so a slow row holds back the
    // hand-over of the rows after it but not their making.
    for (int index = 0; index < total; ++index) {
        Outcome outcome;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return outcomes[size_t(index)].ready; });
            outcome = std::move(outcomes[size_t(index)]);
            // Moving handed forward opens the window; the notify that follows lets workers waiting
            // on it claim more rows.
            handed = index + 1;
        }
        changed.notify_all();
        // Called outside the lock, so a slow callback does not block the workers. The printed
        // pointer is valid only during this call, because outcome is destroyed afterwards.
        done(index, outcome.problem, outcome.printed.get());
    }
    // By now every row has been claimed, so each worker has seen next >= total and returned.
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

// Counts the CPUs in this process's affinity mask, so a process limited to 2 of 16 cores gets 2.
// If that call fails it falls back to Qt's thread count; either way the result is at least 1.
int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

// Image files only: no PDF, and a worker count of 0, which means every available core.
BatchResult renderBatch(const QString& csvPath, const QString& outDir, const BatchReport& report) {
    BatchOptions options;
    options.outDir = outDir;
    return renderBatch(csvPath, options, report);
}

BatchResult renderBatch(const QString& csvPath, const BatchOptions& options, const BatchReport& report) {
    const QString& outDir = options.outDir;
    BatchResult result;
    // Formats messages as "FILE:LINE: reason".
    auto errorAt = [&](int line, const QString& reason) {
        report.error(QStringLiteral("%1:%2: %3").arg(csvPath).arg(line).arg(reason));
    };

    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        report.error(csvPath + QStringLiteral(": cannot be read: ") + file.errorString());
        result.unusable = true;
        return result;
    }
    // The whole file is read and parsed at once; the records include the header.
    const std::vector<CsvRecord> records = readCsv(file.readAll());
    file.close();
    if (records.empty()) {
        errorAt(1,
                QStringLiteral("the list is empty; its first line must name the columns (%1)").arg(knownColumnsText()));
        result.unusable = true;
        return result;
    }

    // The header: which field holds which column.
    const CsvRecord& header = records.front();
    std::array<int, ColumnCount> fieldOf;
    fieldOf.fill(-1);
    if (!header.error.isEmpty()) {
        errorAt(header.line, header.error);
        result.unusable = true;
        return result;
    }
    // Reports every unknown or repeated column before stopping, not only the first. Keys are
    // trimmed and lowercased, so " Name " maps to name, while the message quotes the field as
    // written.
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString key = header.fields[i].trimmed().toLower();
        const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), key);
        if (known == kColumnNames.end()) {
            errorAt(
                header.line,
                QStringLiteral("unknown column \"%1\"; the columns are %2").arg(header.fields[i], knownColumnsText()));
            result.unusable = true;
        } else if (int& field = fieldOf[size_t(known - kColumnNames.begin())]; field >= 0) {
            errorAt(header.line, QStringLiteral("column \"%1\" is named twice").arg(key));
            result.unusable = true;
        } else {
            field = i;
        }
    }
    if (result.unusable) return result;

    const QDir out(outDir);
    // An empty outDir means no image files. Otherwise mkpath(".") creates the folder and its
    // parents, and succeeds if they already exist.
    if (!outDir.isEmpty() && !out.mkpath(QStringLiteral("."))) {
        report.error(outDir + QStringLiteral(": cannot create the output folder"));
        result.unusable = true;
        return result;
    }
    // Photo paths in the list are resolved against this folder, not the working directory.
    const QDir listFolder = QFileInfo(csvPath).absoluteDir();
    const card::CardDate today = card::CardDate::today();  // one date for the whole batch

    std::vector<Row> rows;
    QHash<QString, int> claimedBy;  // output name → line of the row that named it first
    // A list with only a header gives 0 rows; no card is made, and allSucceeded still holds if no
    // PDF was asked for.
    const int total = int(records.size()) - 1;
    result.rows = total;
    rows.reserve(size_t(total));
    for (int row = 1; row <= total; ++row) {
        const CsvRecord& record = records[size_t(row)];
        CardJob job;
        // Returns the row's first problem, or an empty string when the job is complete.
        const QString reason = [&]() -> QString {
            if (!record.error.isEmpty()) return record.error;
            // Fewer fields than the header is allowed: value reads the missing ones as empty.
            if (record.fields.size() > header.fields.size())
                return QStringLiteral("unknown column: the row has %1 fields, the header names %2 columns")
                    .arg(record.fields.size())
                    .arg(header.fields.size());
            // A column the header does not name has field -1 and reads as empty, so the column's
            // default applies.
            auto value = [&](Column column) -> QString {
                const int field = fieldOf[column];
                return field >= 0 && field < record.fields.size() ? record.fields[field] : QString();
            };

            // Claim the output name first, so a repeated name is caught whatever else is wrong.
            QString name = value(File).trimmed();
            // Numbered by data row, not by file line: the 7th data row gives card-0007.bmp even if
            // a quoted field spans several lines.
            if (name.isEmpty()) name = QStringLiteral("card-%1.bmp").arg(row, 4, 10, QLatin1Char('0'));
            if (!isPlainFileName(name)) return QStringLiteral("file \"%1\" is not a plain file name").arg(name);
            // The comparison is exact, so "A.png" and "a.png" count as different names.
            if (const auto first = claimedBy.constFind(name); first != claimedBy.constEnd())
                return QStringLiteral("duplicate output name \"%1\" (already used on line %2)").arg(name).arg(*first);
            // Claimed before the extension check, so a name with an unsupported extension still
            // blocks a later row that repeats it.
            claimedBy.insert(name, record.line);
            if (!card::hasCardExtension(name))
                return QStringLiteral("file \"%1\": a card is written only as %2").arg(name, card::cardTypesText());

            // An empty or blank template keeps the CardInputs default.
            if (const QString text = value(Template); !text.trimmed().isEmpty()) {
                const auto index = parseTemplateNumber(text);
                if (!index) return QStringLiteral("template \"%1\" is not 1 to %2").arg(text).arg(card::kTemplateCount);
                job.inputs.templateIndex = *index;
            }
            // The default is set before the check, so a blank sex field gives the list's first
            // item.
            job.inputs.sex = card::sexItems().front();
            if (const QString text = value(Sex).trimmed(); !text.isEmpty()) {
                if (!isSexItem(text)) return QStringLiteral("sex \"%1\" is not one of %2").arg(text, sexItemsText());
                job.inputs.sex = text;
            }
            // Every row without a date shares the same today, taken once above.
            job.date = today;
            if (const QString text = value(Date); !text.trimmed().isEmpty()) {
                const auto date = parseDate(text);
                if (!date) return QStringLiteral("date \"%1\" is not a YYYY-MM-DD date").arg(text);
                job.date = *date;
            }
            if (const QString text = value(Fit); !text.trimmed().isEmpty()) {
                const auto fit = parseFit(text);
                if (!fit) return QStringLiteral("fit \"%1\" is not %2").arg(text, fitNamesText());
                job.inputs.fit = *fit;
            }
            if (const QString text = value(Crop); !text.trimmed().isEmpty()) {
                job.inputs.crop = parseCrop(text);
                if (!job.inputs.crop)
                    return QStringLiteral("crop \"%1\" is not X,Y,W,H in whole pixels (W and H at least 1)").arg(text);
            }
            // The name and age are taken untrimmed, as written.
            job.inputs.name = value(Name);
            job.inputs.age = value(Age);
            // A relative photo path is resolved against the CSV file's folder; an absolute one
            // stays as it is.
            if (const QString photo = card::trimPhotoPath(value(Photo)); !photo.isEmpty())
                job.inputs.photoPath = listFolder.absoluteFilePath(photo);
            // Without an output folder the name is still checked and claimed, but no outputPath is
            // set.
            if (!outDir.isEmpty()) job.outputPath = out.filePath(name);
            return {};
        }();
        // Rows with problems are kept too, so their messages come out in list order among the
        // others.
        rows.push_back(Row{record.line, reason, std::move(job)});
    }

    // The cards are made on the workers; the rows are reported, and the
    // cards laid out, here, in the list's order.
    std::unique_ptr<card::PdfSheets> pdf;
    // The PDF gets the CSV's complete base name; for people.csv that is "people".
    if (!options.pdfPath.isEmpty())
        pdf = std::make_unique<card::PdfSheets>(options.sheet, QFileInfo(csvPath).completeBaseName());
    // Images are made only when an output folder was given, and printed cards only when a PDF was
    // asked for.
    makeCards(rows, options, !outDir.isEmpty(), pdf != nullptr,
              [&](int row, const QString& reason, card::PrintedCard* printed) {
                  if (reason.isEmpty()) {
                      // Counts a row with no problem, whether it went to an image file, to the
                      // PDF, or to both.
                      ++result.written;
                      if (pdf && printed) pdf->add(*printed);
                  } else {
                      errorAt(rows[size_t(row)].line, reason);
                  }
                  // Called once per row in list order, so progress only ever rises.
                  if (report.progress) report.progress(row + 1, total);
              });
    if (pdf) {
        const std::vector<std::uint8_t> bytes = pdf->finish();
        // Empty bytes are treated as a PDF that had no card added to it.
        if (bytes.empty()) {
            report.error(options.pdfPath + QStringLiteral(": not written: no card was made"));
            result.pdfFailed = true;
        } else if (const files::WriteResult written = files::writeFile(
                       options.pdfPath, {std::span<const std::uint8_t>(bytes)}, files::WriteMode::Batch);
                   !written.ok) {
            report.error(QStringLiteral("cannot write %1: %2").arg(options.pdfPath, written.reason));
            result.pdfFailed = true;
        }
    }
    return result;
}

}  // namespace render
