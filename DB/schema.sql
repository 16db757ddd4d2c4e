-- The data definition of DB/DB.fdb: SQL dialect 3, default character set UTF8
-- (every text column takes it, so any character a window accepts is kept).
-- Run into a new, empty database file (the build's database tool does this);
-- each statement is committed on its own.

SET SQL DIALECT 3;

-- Generators: the first value handed out is 1.
CREATE GENERATOR gen_theme_plan_id;
CREATE GENERATOR gen_body_id;
CREATE GENERATOR gen_info_id;
CREATE GENERATOR gen_directory_id;

-- Plan elements: work programmes (kind 1), sections (2), topics (3).
-- Top-level rows have id_parent 0 or NULL, so id_parent carries no foreign key.
CREATE TABLE theme_plan (
    idtp            INTEGER NOT NULL,
    id_parent       INTEGER,
    title           VARCHAR(4000) DEFAULT '' NOT NULL,
    hours           INTEGER DEFAULT 0 NOT NULL,
    check_hours     INTEGER DEFAULT 0 NOT NULL,
    order_position  INTEGER DEFAULT 0 NOT NULL,
    description     BLOB SUB_TYPE TEXT,
    body            BLOB SUB_TYPE BINARY,
    kind            INTEGER DEFAULT 0 NOT NULL,
    flags           INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT pk_theme_plan PRIMARY KEY (idtp),
    CONSTRAINT chk_theme_plan_parent CHECK (id_parent IS NULL OR id_parent <> idtp)
);
CREATE INDEX ix_theme_plan_parent ON theme_plan (id_parent, order_position);

-- Document pages of a work programme, one per page kind (1 to 5).
CREATE TABLE body (
    idb             INTEGER NOT NULL,
    id_parent       INTEGER NOT NULL,
    title           VARCHAR(4000) DEFAULT '' NOT NULL,
    body            BLOB SUB_TYPE BINARY,
    kind            INTEGER DEFAULT 0 NOT NULL,
    flags           INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT pk_body PRIMARY KEY (idb)
);
CREATE INDEX ix_body_parent ON body (id_parent);

-- The work-programme card. The long texts are text blobs: a row of UTF8
-- VARCHARs as wide as they would need more than a row may hold.
CREATE TABLE info (
    idi                 INTEGER NOT NULL,
    last_name           VARCHAR(1000) DEFAULT '' NOT NULL,
    first_name          VARCHAR(1000) DEFAULT '' NOT NULL,
    second_name         VARCHAR(1000) DEFAULT '' NOT NULL,
    department          BLOB SUB_TYPE TEXT DEFAULT '' NOT NULL,
    degree              VARCHAR(1000) DEFAULT '' NOT NULL,
    category            VARCHAR(1000) DEFAULT '' NOT NULL,
    experience          INTEGER DEFAULT 0 NOT NULL,
    book_author         BLOB SUB_TYPE TEXT DEFAULT '' NOT NULL,
    book_title          BLOB SUB_TYPE TEXT DEFAULT '' NOT NULL,
    book_status         BLOB SUB_TYPE TEXT DEFAULT '' NOT NULL,
    book_printing_house BLOB SUB_TYPE TEXT DEFAULT '' NOT NULL,
    book_year           INTEGER DEFAULT 0 NOT NULL,
    umk_title           BLOB SUB_TYPE TEXT DEFAULT '' NOT NULL,
    CONSTRAINT pk_info PRIMARY KEY (idi)
);

-- The reference book: folders (kind 1) and entries (kind 0).
CREATE TABLE directory (
    idd             INTEGER NOT NULL,
    id_parent       INTEGER,
    order_position  INTEGER DEFAULT 0 NOT NULL,
    title           VARCHAR(4000) DEFAULT '' NOT NULL,
    description     BLOB SUB_TYPE TEXT,
    kind            INTEGER DEFAULT 0 NOT NULL,
    flags           INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT pk_directory PRIMARY KEY (idd),
    CONSTRAINT chk_directory_parent CHECK (id_parent IS NULL OR id_parent <> idd)
);
CREATE INDEX ix_directory_parent ON directory (id_parent, order_position);

SET TERM ^ ;

-- Deleting a row takes the rows below it (each of them in turn takes its own)
-- and the pages of a work programme, in the same transaction.
CREATE TRIGGER theme_plan_ad FOR theme_plan
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
    DELETE FROM theme_plan WHERE id_parent = OLD.idtp;
    DELETE FROM body WHERE id_parent = OLD.idtp;
END^

CREATE TRIGGER directory_ad FOR directory
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
    DELETE FROM directory WHERE id_parent = OLD.idd;
END^

-- Copies a plan element with its whole subtree and, for every copied row, its
-- pages. new_parent NULL: the copy lands beside the original (a work programme
-- stays at the top level), right after it among its siblings; otherwise it goes
-- below new_parent with the original's position. Returns the new id as one row;
-- no row when src_id does not exist.
CREATE PROCEDURE sp_clone_plan (src_id INTEGER, new_parent INTEGER)
RETURNS (new_id INTEGER)
AS
BEGIN
    SUSPEND;
END^

ALTER PROCEDURE sp_clone_plan (src_id INTEGER, new_parent INTEGER)
RETURNS (new_id INTEGER)
AS
DECLARE VARIABLE parent_id INTEGER;
DECLARE VARIABLE pos INTEGER;
DECLARE VARIABLE child_id INTEGER;
DECLARE VARIABLE child_copy INTEGER;
BEGIN
    SELECT COALESCE(id_parent, 0), order_position FROM theme_plan WHERE idtp = :src_id
        INTO :parent_id, :pos;
    IF (ROW_COUNT = 0) THEN
        EXIT;
    IF (new_parent IS NULL) THEN
        pos = pos + 1;
    ELSE
        parent_id = new_parent;

    new_id = GEN_ID(gen_theme_plan_id, 1);
    INSERT INTO theme_plan (idtp, id_parent, title, hours, check_hours, order_position, description, body, kind, flags)
        SELECT :new_id, :parent_id, title, hours, check_hours, :pos, description, body, kind, flags
        FROM theme_plan WHERE idtp = :src_id;

    INSERT INTO body (idb, id_parent, title, body, kind, flags)
        SELECT GEN_ID(gen_body_id, 1), :new_id, title, body, kind, flags
        FROM body WHERE id_parent = :src_id;

    FOR SELECT idtp FROM theme_plan
        WHERE id_parent = :src_id AND idtp <> :new_id
        ORDER BY order_position
        INTO :child_id
    DO
        SELECT FIRST 1 new_id FROM sp_clone_plan(:child_id, :new_id) INTO :child_copy;

    SUSPEND;
END^

SET TERM ; ^

COMMIT;
