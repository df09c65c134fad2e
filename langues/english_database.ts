<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>UIDatabaseDamagedDialog</name>
    <message>
        <source>BIBLIOTHÈQUE LOCALE ILLISIBLE</source>
        <translation>LOCAL LIBRARY UNREADABLE</translation>
    </message>
    <message>
        <source>Le fichier de votre bibliothèque est endommagé : vos changements ne peuvent plus être enregistrés. Il sera mis de côté et reconstruit au prochain démarrage ; vos cours reviendront à la synchronisation suivante.</source>
        <translation>Your library file is damaged: your changes can no longer be saved. It will be set aside and rebuilt at the next start; your courses will come back at the following synchronisation.</translation>
    </message>
</context>
</TS>
