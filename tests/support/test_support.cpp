#include "tests/support/test_support.h"

#include "data/settings.h"
#include "runtime/runtime.h"

#include <QApplication>
#include <QLineEdit>

namespace salon::test {

void MessageRecorder::show(const ShownMessage& message)
{
    messages.append(message);
    if (onShow)
        onShow(message);
}

bool MessageRecorder::ask(const ShownMessage& question)
{
    messages.append(question);
    if (onShow)
        onShow(question);
    if (answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected question: \"%1\" (%2)").arg(question.text, question.title)),
                     __FILE__, __LINE__);
        return false;
    }
    return answers.takeFirst();
}

QList<ShownMessage> MessageRecorder::take()
{
    QList<ShownMessage> taken;
    taken.swap(messages);
    return taken;
}

AppFixture::AppFixture()
{
    Screens::instance().reset();
    runtime::resetTermination();
    setMessageBoxSeam(&recorder);
    runtime::setTerminate([this](int code) { exitCode = code; });
    Screens::instance().setOnAllClosed([this] { allClosed = true; });
    repairDatabase();
}

AppFixture::~AppFixture()
{
    if (!recorder.answers.isEmpty())
        QTest::qFail("answers were queued for questions that were never asked", __FILE__, __LINE__);
    Screens::instance().reset();
    settle();
    Screens::instance().setOnAllClosed({});
    runtime::setTerminate({});
    runtime::resetTermination();
    setMessageBoxSeam(nullptr);
}

QString AppFixture::databasePath() const
{
    return m_dir.filePath(QStringLiteral("Vudado.db"));
}

void AppFixture::breakDatabase()
{
    data::setLocation(data::parseLocation(m_dir.filePath(QStringLiteral("missing-folder/Vudado.db"))));
}

void AppFixture::repairDatabase()
{
    data::setLocation(data::parseLocation(databasePath()));
}

void click(QWidget& control)
{
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, control.rect().center());
}

void click(const Screen& screen, const char* name)
{
    click(find(screen, name));
}

void type(const Screen& screen, const char* name, const QString& text)
{
    auto& box = find<QLineEdit>(screen, name);
    box.clear();
    box.insert(text);
}

QString textOf(const Screen& screen, const char* name)
{
    return find<QLineEdit>(screen, name).text();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QString repeatedText(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = u'x';
    return text;
}

QStringList loadedForms()
{
    QStringList names;
    for (const Screen* screen : Screens::instance().loadedScreens())
        names << screen->formName();
    return names;
}

} // namespace salon::test
