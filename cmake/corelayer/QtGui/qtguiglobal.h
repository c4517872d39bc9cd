// Found before Qt's own header by every file of the core (sds_core_only in
// cmake/sds.cmake): the core uses QtCore and QtSql only.
#error "widgets and GUI classes belong under src/ui; the core uses QtCore and QtSql only"
