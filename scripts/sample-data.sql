-- Sample data for the demo and the tests: a small shop and a small library.
-- Loaded into a fresh server by scripts/sandbox-server.sh; rows are generated
-- deterministically with the server's sequence tables (seq_1_to_N).

DROP DATABASE IF EXISTS shop;
CREATE DATABASE shop CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE shop;

CREATE TABLE customers (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name VARCHAR(80) NOT NULL,
  email VARCHAR(120) NOT NULL,
  city VARCHAR(60) NOT NULL DEFAULT 'Lisbon',
  phone VARCHAR(30) NULL,
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  notes TEXT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_customers_email (email),
  KEY ix_customers_city_name (city, name)
) ENGINE=InnoDB;

INSERT INTO customers (id, name, email, city, phone, created_at, notes)
SELECT seq,
       CONCAT(ELT(1 + seq % 8, 'Ana', 'Bruno', 'Carla', 'Duarte', 'Eva', 'Filipe', 'Greta', 'Hugo'), ' ',
              ELT(1 + (seq DIV 8) % 6, 'Silva', 'Moreau', 'Novak', 'Berg', 'Costa', 'Ionescu'), ' ', seq),
       CONCAT('customer', seq, '@example.org'),
       ELT(1 + seq % 5, 'Lisbon', 'Porto', 'Ghent', 'Brno', 'Turku'),
       IF(seq % 7 = 0, NULL, CONCAT('+351 21 ', LPAD(seq * 37 % 1000000, 6, '0'))),
       '2024-01-01 09:00:00' + INTERVAL seq * 7 HOUR,
       IF(seq % 11 = 0, '', IF(seq % 13 = 0, CONCAT('Prefers delivery after 18:00; it''s a "back door" \\ gate'), NULL))
FROM seq_1_to_1000;

CREATE TABLE products (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  sku CHAR(8) NOT NULL,
  name VARCHAR(100) NOT NULL,
  category VARCHAR(40) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  stock INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY uq_products_sku (sku)
) ENGINE=InnoDB;

INSERT INTO products (id, sku, name, category, price, stock)
SELECT seq,
       CONCAT('SKU', LPAD(seq, 5, '0')),
       CONCAT(ELT(1 + seq % 6, 'Oak', 'Steel', 'Linen', 'Glass', 'Cork', 'Wool'), ' ',
              ELT(1 + (seq DIV 6) % 5, 'chair', 'lamp', 'rug', 'shelf', 'vase'), ' #', seq),
       ELT(1 + (seq DIV 6) % 5, 'Furniture', 'Lighting', 'Textiles', 'Storage', 'Decor'),
       ROUND(5 + (seq * 7919 % 50000) / 100, 2),
       seq * 13 % 250
FROM seq_1_to_200;

CREATE TABLE orders (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  customer_id INT UNSIGNED NOT NULL,
  ordered_at DATETIME NOT NULL,
  status ENUM('new','paid','shipped','cancelled') NOT NULL DEFAULT 'new',
  PRIMARY KEY (id),
  KEY ix_orders_customer (customer_id),
  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
) ENGINE=InnoDB;

INSERT INTO orders (id, customer_id, ordered_at, status)
SELECT seq, 1 + (seq * 389) % 1000, '2024-02-01 08:00:00' + INTERVAL seq * 173 MINUTE,
       ELT(1 + seq % 4, 'new', 'paid', 'shipped', 'cancelled')
FROM seq_1_to_3000;

CREATE TABLE order_items (
  order_id INT UNSIGNED NOT NULL,
  line_no SMALLINT UNSIGNED NOT NULL,
  product_id INT UNSIGNED NOT NULL,
  quantity INT NOT NULL DEFAULT 1,
  unit_price DECIMAL(10,2) NOT NULL,
  PRIMARY KEY (order_id, line_no),
  KEY ix_items_product (product_id),
  CONSTRAINT fk_items_order FOREIGN KEY (order_id) REFERENCES orders (id),
  CONSTRAINT fk_items_product FOREIGN KEY (product_id) REFERENCES products (id)
) ENGINE=InnoDB;

INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_price)
SELECT o.seq, l.seq, 1 + (o.seq * 31 + l.seq * 17) % 200, 1 + (o.seq + l.seq) % 4,
       ROUND(5 + ((1 + (o.seq * 31 + l.seq * 17) % 200) * 7919 % 50000) / 100, 2)
FROM seq_1_to_3000 o JOIN seq_1_to_3 l ON l.seq <= 1 + o.seq % 3;

-- A picture and a long text per row.
CREATE TABLE product_media (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  product_id INT UNSIGNED NOT NULL,
  picture MEDIUMBLOB NULL,
  description MEDIUMTEXT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

INSERT INTO product_media (product_id, picture, description)
SELECT seq, X'ffd8ffe000104a46494600010100000100010000ffdb00430006040506050406060506070706080a100a0a09090a140e0f0c1017141818171416161a1d251f1a1b231c1616202c20232627292a29191f2d302d283025282928ffdb0043010707070a080a130a0a13281a161a2828282828282828282828282828282828282828282828282828282828282828282828282828282828282828282828282828ffc00011080020003003012200021101031101ffc400160001010100000000000000000000000000000406ffc4001510010100000000000000000000000000000013ffc40017010101010100000000000000000000000000060407ffc400161100030000000000000000000000000000001561ffda000c03010002110311003f00ccd0a24a1461570b9634ae851250a0ae0634ae851250a0ae063492851250a3a32b841b1a574289285057031a574289285057031a7fffd9',
       CONCAT('Product ', seq, '\n', REPEAT('Hand finished in small batches; every piece differs a little. ', 120))
FROM seq_1_to_3;

-- No primary key: two rows are identical on purpose.
CREATE TABLE visit_log (
  visited_at DATETIME NOT NULL,
  page VARCHAR(100) NOT NULL,
  customer_id INT UNSIGNED NULL
) ENGINE=InnoDB;

INSERT INTO visit_log VALUES
  ('2024-03-01 10:00:00', '/home', 1),
  ('2024-03-01 10:00:00', '/home', 1),
  ('2024-03-01 10:05:00', '/products/12', NULL),
  ('2024-03-02 16:30:00', '/checkout', 7);

-- A name that needs quoting.
CREATE TABLE `order archive` (
  id INT UNSIGNED NOT NULL,
  archived_on DATE NOT NULL,
  total DECIMAL(12,2) NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

INSERT INTO `order archive` (id, archived_on, total)
SELECT seq, '2023-01-01' + INTERVAL seq DAY, ROUND(seq * 12.5, 2) FROM seq_1_to_25;

DROP DATABASE IF EXISTS library;
CREATE DATABASE library CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE library;

CREATE TABLE authors (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name VARCHAR(80) NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

INSERT INTO authors (id, name) VALUES (1, 'Ines Duarte'), (2, 'Marek Novak'), (3, 'Sofie Berg');

CREATE TABLE books (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  author_id INT UNSIGNED NOT NULL,
  title VARCHAR(150) NOT NULL,
  published YEAR NULL,
  PRIMARY KEY (id),
  CONSTRAINT fk_books_author FOREIGN KEY (author_id) REFERENCES authors (id)
) ENGINE=InnoDB;

INSERT INTO books (author_id, title, published) VALUES
  (1, 'Salt and Light', 2011), (1, 'The Long Quay', 2016), (2, 'Winter Tram', 2009),
  (3, 'Birch Notes', NULL), (3, 'Open Water', 2021);
