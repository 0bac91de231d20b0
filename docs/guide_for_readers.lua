-- The reader's copy of the guide (installed as HTML and as Markdown) without the marks that
-- only its tests read: the HTML comments holding the typed lines and the example, file and
-- generated-section marks, and the names after the opening fence of a block. In the HTML the
-- guide's first heading becomes the page's title, above the table of contents.
function RawBlock(b)
  if b.format == 'html' and b.text:match('^<!%-%-') then return {} end
end

function CodeBlock(b)
  b.classes = {}
  b.attributes = {}
  b.identifier = ''
  return b
end

function Pandoc(doc)
  local first = doc.blocks[1]
  if FORMAT:match('html') and first and first.t == 'Header' and first.level == 1 then
    doc.meta.title = first.content
    table.remove(doc.blocks, 1)
  end
  return doc
end
