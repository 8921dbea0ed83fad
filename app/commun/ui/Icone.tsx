// Monochrome icons of assets/icones, painted with the text colour through a CSS mask,
// so they follow the theme (light in the dark theme) without one file per colour.
import type { CSSProperties } from 'react';

export function Icone({ nom, taille = 20, className }: { nom: string; taille?: number; className?: string }) {
  const url = `url("icones/${nom}.svg")`;
  const style: CSSProperties & Record<string, string | number> = {
    width: taille,
    height: taille,
    maskImage: url,
    WebkitMaskImage: url,
  };
  return (
    <span
      className={className ? `v-icone ${className}` : 'v-icone'}
      style={style}
      aria-hidden="true"
      data-icone={nom}
    />
  );
}
