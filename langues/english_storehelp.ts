<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>UISentMessageDialog</name>
    <message>
        <source>MESSAGE ENVOYÉ</source>
        <translation>MESSAGE SENT</translation>
    </message>
    <message>
        <source>Notre équipe technique vous répondra sous 48h</source>
        <translation>Our technical team will answer you within 48 hours</translation>
    </message>
</context>
<context>
    <name>ZMVFaqWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>_question_</source>
        <translation>_question_</translation>
    </message>
    <message>
        <source>_answer_</source>
        <translation>_answer_</translation>
    </message>
</context>
<context>
    <name>ZMVPageContact</name>
    <message>
        <source>Écrivez votre message avant de l&apos;envoyer.</source>
        <translation>Write your message before sending it.</translation>
    </message>
    <message>
        <source>Contacter notre support :</source>
        <translation>Contact our support:</translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation>Telephone</translation>
    </message>
    <message>
        <source>(prix d&apos;un appel local depuis un téléphone fixe)</source>
        <translation>(price of a local call from a landline)</translation>
    </message>
    <message>
        <source>Notre équipe répondra à vos questions du lundi au vendredi</source>
        <translation>Our team will answer your questions from Monday to Friday</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot;color:#797a7e;&quot;&gt;de &lt;/span&gt;&lt;span style=&quot;color:#0096d2;&quot;&gt;9h30 à 12h&lt;/span&gt;&lt;span style=&quot;color:#797a7e;&quot;&gt; et de &lt;/span&gt;&lt;span style=&quot;color:#0096d2;&quot;&gt;14h à 16h30&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot;color:#797a7e;&quot;&gt;from &lt;/span&gt;&lt;span style=&quot;color:#0096d2;&quot;&gt;9:30 am to 12 pm&lt;/span&gt;&lt;span style=&quot;color:#797a7e;&quot;&gt; and from &lt;/span&gt;&lt;span style=&quot;color:#0096d2;&quot;&gt;2 pm to 4:30 pm&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Votre message :</source>
        <translation>Your message:</translation>
    </message>
    <message>
        <source>ENVOYER</source>
        <translation>SEND</translation>
    </message>
    <message>
        <source>Tel. : </source>
        <translation>Tel.: </translation>
    </message>
    <message>
        <source>Contacter le support</source>
        <translation>Contact support</translation>
    </message>
</context>
<context>
    <name>ZMVPageHelp</name>
    <message>
        <source>FAQ Questions posées fréquemment</source>
        <translation>FAQ Frequently asked questions</translation>
    </message>
    <message>
        <source>Aucune réponse à vos questions ?</source>
        <translation>No answer to your questions?</translation>
    </message>
    <message>
        <source>Contactez-nous</source>
        <translation>Contact us</translation>
    </message>
    <message>
        <source>Aide &amp;&amp; Contact</source>
        <translation>Help &amp;&amp; Contact</translation>
    </message>
</context>
<context>
    <name>ZMVPageHome</name>
    <message>
        <source>Accueil</source>
        <translation>Home</translation>
    </message>
</context>
</TS>
