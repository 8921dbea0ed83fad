// A one-line title whose font shrinks step by step until the text fits its box.
import { useLayoutEffect, useRef, type ElementType } from 'react';

interface Props {
  texte: string;
  max: number;
  min: number;
  actif?: boolean;
  className?: string;
  as?: ElementType;
}

export function TitreAjuste({ texte, max, min, actif = true, className, as: Balise = 'span' }: Props) {
  const ref = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const ajuster = () => {
      let taille = max;
      el.style.fontSize = `${taille}px`;
      if (!actif) return;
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
    <Balise ref={ref} className={className ? `v-titre-ajuste ${className}` : 'v-titre-ajuste'}>
      {texte}
    </Balise>
  );
}
