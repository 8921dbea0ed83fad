// A help text with its bold parts.
import type { TexteRiche as Texte } from './aide';

export function TexteRiche({ texte }: { texte: Texte }) {
  return <>{texte.map((s, i) => (s.gras ? <strong key={i}>{s.texte}</strong> : <span key={i}>{s.texte}</span>))}</>;
}
