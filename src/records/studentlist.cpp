/*
 * Supplies the captions and the rows of the student list; the two are matched by position alone,
 * so a column added, removed or moved in one needs the same change in the other.
 */
#include "records/studentlist.h"

#include "storage/storageclient.h"

const QStringList &StudentListHeaders()
{
    static const QStringList headers{"№",
                                     "Счёт",
                                     "Фамилия",
                                     "Имя",
                                     "Отчество",
                                     "Д/р",
                                     "Пол",
                                     "Серия полиса",
                                     "Номер полиса",
                                     "СМО выдавшая полис",
                                     "Гр. здоровья",
                                     "ВТ помощь"};
    return headers;
}

ResultTable QueryStudentList(StorageClient &client)
{
    // A VTPom that is null or holds another text comes out as НЕТ, since the comparison is then
    // not true.
    return client.ExecuteList(
        QStringLiteral("select Id, SchetCMO, Fam, Im, Ot, Dr, Sex, SPSer, SPNum, SPComp, GrZdor, case when VTPom = "
                       "\"рекомендована\" then \"ДА\" else \"НЕТ\" end as VTPom from Patients"));
}
