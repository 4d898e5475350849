#pragma once

#include <QString>
#include <QStringList>

namespace vb {

class SettingsKey;

// Decides where the program keeps its data, before anything else touches a
// file. The rules, first match wins:
//  1. vellumbox.db3 beside the program: the program directory (portable use);
//  2. "-LOCAL" anywhere in the command line (case-sensitive, program path
//     included): the program directory;
//  3. the settings key's `DataDir`, when it names an existing directory;
//  4. the data home followed by "/Vellumbox", created (with the data home
//     itself when that is missing too), or the program directory when the data home is unknown; the
//     result is written to `DataDir`.
// Rules 1 and 2 neither read nor write the settings key; rule 3 writes
// nothing.
//
// The chosen directory must exist and be writable; otherwise decide() fails
// with a message the caller can show as it stands.
class DataDirectory {
public:
    enum class Source { Portable, LocalSwitch, Stored, DataHome, ProgramFallback };

    // programDir and dataHome are absolute paths (dataHome empty when the
    // platform does not know one); arguments is the whole command line,
    // program path first.
    DataDirectory(const QString &programDir, const QStringList &arguments, SettingsKey &key,
                  const QString &dataHome);

    // Applies the rules once. True when the directory is usable.
    bool decide();

    // The directory without a trailing separator (set even when decide()
    // fails, naming the directory that was refused).
    QString path() const { return m_path; }
    Source source() const { return m_source; }
    // Why decide() failed; empty after success.
    QString errorText() const { return m_error; }

private:
    bool check();

    QString m_programDir;
    QString m_commandLine;
    SettingsKey &m_key;
    QString m_dataHome;
    QString m_path;
    Source m_source = Source::ProgramFallback;
    QString m_error;
};

} // namespace vb
