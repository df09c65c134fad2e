<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVAddCommentDoneWidget</name>
    <message>
        <source>Merci, votre note a bien été enregistrée !</source>
        <translation>Thank you, your rating has been saved!</translation>
    </message>
    <message>
        <source>Faites également la promotion de ce mivo sur Facebook :</source>
        <translation>Also promote this mivo on Facebook:</translation>
    </message>
    <message>
        <source>J&apos;aime</source>
        <translation>Like</translation>
    </message>
</context>
<context>
    <name>ZMVAddCommentWidget</name>
    <message>
        <source>Ajout d&apos;une évaluation</source>
        <translation>Add a rating</translation>
    </message>
    <message>
        <source>1/5</source>
        <translation>1/5</translation>
    </message>
    <message>
        <source>Minimum 50 caractères.</source>
        <translation>At least 50 characters.</translation>
    </message>
    <message>
        <source>ENVOYER</source>
        <translation>SEND</translation>
    </message>
    <message>
        <source>Minimum %0 caractère(s)</source>
        <translation>At least %0 more character(s)</translation>
    </message>
    <message>
        <source>Veuillez notez ce mivo</source>
        <translation>Please rate this mivo</translation>
    </message>
</context>
<context>
    <name>ZMVAddSignetWidget</name>
    <message>
        <source>Ajout d&apos;un signet</source>
        <translation>Add a bookmark</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ZMVPreviewPlayer</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>0:00</source>
        <translation>0:00</translation>
    </message>
</context>
</TS>
