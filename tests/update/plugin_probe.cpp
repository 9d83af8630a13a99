// Initialises the client library as any program linking it would, with
// nothing of the update check around it: shows what the library itself
// loads at that point.
#include <mysql.h>

int main() {
    MYSQL* connection = mysql_init(nullptr);
    if (connection == nullptr)
        return 1;
    mysql_close(connection);
    mysql_library_end();
    return 0;
}
