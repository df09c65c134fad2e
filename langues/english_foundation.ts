<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVMessageBox</name>
    <message>
        <source>Une instance du PlayerMivo est déjà lancée !</source>
        <translation>PlayerMivo is already running!</translation>
    </message>
    <message>
        <source>Fermez l&apos;instance et relancez cette application.
Si le problème persiste, veuillez prendre contact avec le support.</source>
        <translation>Close the running instance and start this application again.
If the problem persists, please contact support.</translation>
    </message>
</context>
</TS>
