#pragma once

#include "data/settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTest>

#include <utility>

namespace salon::test {

// The main() of a data-layer test that runs on each engine: `Test` is made
// with the engine's kind and run on SQLite, then on PostgreSQL (whose test
// skips itself without a server). BELMARRO_TEST_BACKEND=sqlite or postgres
// runs one of them.
template <class Test>
int runOnEachEngine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray only = qgetenv("BELMARRO_TEST_BACKEND");
    int status = 0;
    for (const auto& [kind, name] :
         {std::pair{data::Location::Kind::Sqlite, "sqlite"}, std::pair{data::Location::Kind::Postgres, "postgres"}}) {
        if (!only.isEmpty() && only != name)
            continue;
        Test test(kind);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

} // namespace salon::test
