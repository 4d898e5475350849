#include "tools/SmtpSenderModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace vb {

using namespace Qt::StringLiterals;

QString SmtpSenderModule::defaultPath() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString &candidate :
         {programDir.filePath(u"vb_mail.so"_s),
          programDir.filePath(QStringLiteral(VB_MAIL_RELATIVE_DIR "/vb_mail.so"))}) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QStringLiteral(VB_MAIL_MODULE);
}

std::unique_ptr<SmtpSender> SmtpSenderModule::createSender(const QString &path, QString *error) {
    // A QLibrary that goes out of scope leaves its library loaded; loading it
    // again is a look-up of the handle the loader already holds.
    QLibrary module(path.isEmpty() ? defaultPath() : path);
    const auto create = reinterpret_cast<CreateSmtpSender>(module.resolve("vb_create_smtp_sender"));
    std::unique_ptr<SmtpSender> sender(create ? create() : nullptr);
    if (!sender && error)
        *error = create ? u"%1 made no sender"_s.arg(module.fileName()) : module.errorString();
    return sender;
}

} // namespace vb
