/*
 * Records each dialog call as a Request and answers from nextAnswers in order, giving an empty
 * string, read as a cancel, once the queue runs out.
 */
#include "TestFileDialogs.h"

QString TestFileDialogs::openFile(QWidget *, const QString &caption, const QString &filter, const QString &directory)
{
    return answer({Kind::OpenFile, caption, filter, directory});
}

QString TestFileDialogs::saveFile(QWidget *, const QString &caption, const QString &suggestedName,
                                  const QString &filter)
{
    // Save requests keep the suggested name in the suggestedName field; open requests keep the
    // start folder there.
    return answer({Kind::SaveFile, caption, filter, suggestedName});
}

QString TestFileDialogs::openDirectory(QWidget *, const QString &caption, const QString &directory)
{
    return answer({Kind::OpenDirectory, caption, QString(), directory});
}

QString TestFileDialogs::answer(Request request)
{
    requests.append(std::move(request));
    return nextAnswers.isEmpty() ? QString() : nextAnswers.takeFirst();
}
