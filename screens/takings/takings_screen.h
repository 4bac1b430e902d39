#pragma once

#include "data/audit.h"
#include "data/takings.h"
#include "runtime/screen.h"

#include <optional>

namespace salon {

// The takings screen: one day's takings (today when it opens), chosen with a
// date chooser: a line per service, the totals, the day's payments, and the
// report printed or saved as PDF or CSV; the day by method (cash, card: taken,
// tips, refunds, net) and whether it is closed, with the way to its close;
// and when the data was last backed up, with a button to back it up now.
class Form13 : public Screen {
public:
    Form13();

    // The payment of the line chosen in the payments table; none when no line
    // is chosen or the chosen line is a refund.
    std::optional<qint64> selectedPaymentId() const;

    // The day the screen opens on next (today unless told so).
    void showDay(const QDate& day) { m_nextDay = day; }

    // Where "Refund", acting on the chosen payment, goes on the white panel
    // (twips from the panel's corner): above the payments table's right end.
    static constexpr Twips kRefundSpot{16240, 5400, 3200, 500};

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void DateChooser1_Change();
    void Command1_Click(); // Print
    void Command2_Click(); // Save as PDF
    void Command3_Click(); // Save as CSV
    void Command4_Click(); // Back up now
    void Command5_Click(); // Close the day
    void Command6_Click(); // Refund the chosen payment
    void show(const std::optional<data::Takings>& takings);
    void recordReport(data::audit::Event event, const QString& where) const;
    // The path the user chose for the report in this format, or empty.
    QString chooseFile(const QString& title, const QString& extension, const QString& filter) const;

    std::optional<QDate> m_nextDay;
    std::optional<data::Takings> m_shown;       // the report on the screen
    QList<std::optional<qint64>> m_linePayment; // per payments-table line: its payment, none for a refund
};

} // namespace salon
