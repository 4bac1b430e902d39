#pragma once

#include "data/accounts.h"
#include "runtime/screen.h"

#include <QList>

#include <functional>
#include <optional>

namespace salon {

// The accounts screen (the owner's, from "ACCOUNTS" on the home screen):
// every account with its role, whether it can sign in, when it was made and
// when it last signed in; an account made owner or desk, disabled or enabled,
// or given a new recovery code; how long the desk may be left alone; and the
// way to the audit trail.
class Form14 : public Screen {
public:
    Form14();

protected:
    void build(Form& form) override;
    void Load() override;

private:
    void Command1_Click(); // Make owner
    void Command2_Click(); // Make desk
    void Command3_Click(); // Disable
    void Command4_Click(); // Enable
    void Command5_Click(); // New recovery code
    void Command6_Click(); // Save the idle time
    void Command7_Click(); // Audit trail

    // Reads the accounts again and shows them, keeping the chosen one.
    void refresh();
    // The account chosen in the list; a box asks for one when there is none.
    std::optional<data::Account> chosen();
    // Reports a change of role or state and what it means for this desk.
    void reportChange(const data::Account& account, data::ChangeResult result, const QString& done);
    void changeChosen(const std::function<data::ChangeResult(qint64 id, std::optional<qint64> by)>& change,
                      const QString& done);

    QList<data::Account> m_accounts; // the rows of Table1
};

} // namespace salon
