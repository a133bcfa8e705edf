<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainController</name>
    <message>
        <source>No input window</source>
        <translation>无输入窗口</translation>
    </message>
</context>
</TS>
