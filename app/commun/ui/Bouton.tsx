// Buttons of the application. `variante` sets the colour role; an icon-only button
// must be given an accessible name (`etiquette`).
import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { Icone } from './Icone';

export type Variante = 'primaire' | 'secondaire' | 'danger' | 'discret';

interface Props extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'aria-label'> {
  variante?: Variante;
  icone?: string;
  etiquette?: string;
  pleineLargeur?: boolean;
  children?: ReactNode;
}

export function Bouton({
  variante = 'secondaire',
  icone,
  etiquette,
  pleineLargeur,
  className,
  children,
  type = 'button',
  ...reste
}: Props) {
  const classes = ['v-bouton', `v-bouton--${variante}`];
  if (!children) classes.push('v-bouton--icone');
  if (pleineLargeur) classes.push('v-bouton--large');
  if (className) classes.push(className);
  return (
    <button type={type} className={classes.join(' ')} aria-label={etiquette} {...reste}>
      {icone && <Icone nom={icone} taille={18} />}
      {children && <span className="v-bouton__texte">{children}</span>}
    </button>
  );
}
