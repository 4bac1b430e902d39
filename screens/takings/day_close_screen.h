#pragma once

#include "data/audit.h"
#include "data/till.h"
#include "runtime/screen.h"

#include <QDate>
#include <QString>

#include <optional>

namespace salon {

// The day close, the owner's: for the chosen day, the opening float
// (proposed from the cash the last close left in the till), the cash counted
// as a total or note by note and coin by coin with the sum shown, and beside
// them what the desk expected per method and per desk account, with the
// difference shown as it is typed. "Close day" stores the close and gives
// the day its Z number. A closed day shows its close as stored, its Z report
// to print or save as PDF or CSV, and "Reopen" with a reason, which makes
// that report void.
class Form19 : public Screen {
public:
    Form19();

    // The day the screen opens on next (today unless told so).
    void showDay(const QDate& day) { m_nextDay = day; }
    // The day on the screen.
    QDate day() const;
    // The close of the day on the screen when it is closed, as stored.
    std::optional<data::DayClose> shownClose() const;

    // The boxes of the count, one per data::denominations() value, largest
    // first: "Text3", "Text4", ...
    static QString countBox(int index);

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void DateChooser1_Change();
    void Command1_Click(); // Close day
    void Command2_Click(); // Print
    void Command3_Click(); // Save as PDF
    void Command4_Click(); // Save as CSV
    void Command5_Click(); // Reopen
    // The sum of the count, the cash expected and the difference, as typed.
    void typingChanged();
    void show(const std::optional<data::CloseFigures>& figures);
    // The Z report of the close shown, read afresh; none after a failure.
    std::optional<data::ZReport> shownReport() const;
    void recordReport(data::audit::Event event, int zNumber, const QString& where) const;
    QString chooseFile(int zNumber, const QString& title, const QString& extension, const QString& filter) const;

    std::optional<QDate> m_nextDay;
    std::optional<data::CloseFigures> m_figures; // the day on the screen
    QString m_reopened;                          // what the last reopening here said
};

} // namespace salon
