// A one-line text (a title, a card's figure) whose font shrinks until the text fits its box.
import { useLayoutEffect, useRef, type ElementType } from 'react';

interface Props {
  texte: string;
  max: number;
  min: number;
  actif?: boolean;
  className?: string;
  as?: ElementType;
  'data-testid'?: string;
}

export function TitreAjuste({
  texte,
  max,
  min,
  actif = true,
  className,
  as: Balise = 'span',
  'data-testid': testId,
}: Props) {
  const ref = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const ajuster = () => {
      let taille = max;
      el.style.fontSize = `${taille}px`;
      if (!actif || el.scrollWidth <= el.clientWidth + 0.5) return;
      // First in proportion to the overflow, then half a pixel at a time.
      if (el.clientWidth > 0) {
        taille = Math.max(min, Math.floor(((max * el.clientWidth) / el.scrollWidth) * 2) / 2);
        el.style.fontSize = `${taille}px`;
      }
      while (taille > min && el.scrollWidth > el.clientWidth + 0.5) {
        taille = Math.max(min, taille - 0.5);
        el.style.fontSize = `${taille}px`;
      }
    };
    ajuster();
    const obs = typeof ResizeObserver === 'function' ? new ResizeObserver(ajuster) : null;
    obs?.observe(el.parentElement ?? el);
    return () => obs?.disconnect();
  }, [texte, max, min, actif]);
  return (
    <Balise ref={ref} className={className ? `v-titre-ajuste ${className}` : 'v-titre-ajuste'} data-testid={testId}>
      {texte}
    </Balise>
  );
}
