// Read-only record sheet: heading, version, status badge, every field (short ones in
// pairs), then the actions the role allows.
import { useMemo } from 'react';
import type { Fiche, Module } from '../donnees/types';
import { Bouton } from '../commun/ui/Bouton';
import { TitreAjuste } from '../commun/ui/TitreAjuste';
import { estChampMontant, formaterValeur, insecables, texteSur } from '../donnees/format';
import { lignesFiche, titreFiche } from './formulaire';
import { libellesFormulaire } from '../donnees/libelles';
import { Badge } from './ListeModule';
import { ChoixOrientation } from './ChoixOrientation';

interface Props {
  module: Module;
  fiche: Fiche;
  devise: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  encaisser: () => void;
  supprimer: () => void;
  modifier: () => void;
  whatsapp: () => void;
  imprimer: () => void;
  apercu: () => void;
}

export function FicheModule({ module, fiche, devise, peutEcrire, peutSupprimer, ...a }: Props) {
  const libelles = useMemo(() => libellesFormulaire(module.champs, devise), [module, devise]);
  const lignes = useMemo(() => lignesFiche(module, fiche, devise), [module, fiche, devise]);
  const parCle = new Map(module.champs.map((c) => [c.cle, c]));
  const aStatut = module.champs.some((c) => c.type === 'statut');
  return (
    <article className="m-fiche v-carte" aria-label={`Fiche ${module.objetCentral}`}>
      <header className="m-fiche__tete">
        <div>
          <h3>
            Fiche {module.objetCentral} — {titreFiche(module, fiche)}
          </h3>
          <p className="v-doux">Version {fiche.version_enregistrement ?? 1}</p>
        </div>
        {aStatut && fiche.statut !== undefined && fiche.statut !== '' && <Badge statut={fiche.statut} />}
      </header>
      <dl className="m-fiche__champs">
        {lignes.map((ligne) =>
          ligne.map((cle) => {
            const c = parCle.get(cle);
            if (!c) return null;
            return (
              <div key={cle} className={ligne.length === 2 ? 'm-fiche__champ m-fiche__champ--demi' : 'm-fiche__champ'}>
                <dt>{libelles[cle]?.label ?? c.libelle}</dt>
                <dd>
                  {c.type === 'statut' && texteSur(fiche[cle]).trim() !== '' ? (
                    <Badge statut={fiche[cle]} />
                  ) : estChampMontant(c.cle, c.type) ? (
                    // An amount stays on one line, its font shrinking in a narrow half box.
                    <TitreAjuste
                      className="m-fiche__montant"
                      texte={insecables(formaterValeur(c, fiche[cle], devise))}
                      max={15}
                      min={10}
                    />
                  ) : (
                    insecables(formaterValeur(c, fiche[cle], devise))
                  )}
                </dd>
              </div>
            );
          }),
        )}
      </dl>
      <div className="m-fiche__actions">
        {module.id === 'module1' && peutEcrire && (
          <Bouton variante="primaire" onClick={a.encaisser}>
            Encaisser en Caisse
          </Bouton>
        )}
        {peutSupprimer && (
          <Bouton variante="danger" onClick={a.supprimer}>
            Supprimer
          </Bouton>
        )}
        {peutEcrire && <Bouton onClick={a.modifier}>Modifier</Bouton>}
        <ChoixOrientation type="fiche" compact />
        <Bouton onClick={a.whatsapp}>WhatsApp</Bouton>
        <Bouton icone="imprimer" onClick={a.imprimer}>
          Imprimer
        </Bouton>
        <Bouton onClick={a.apercu}>Aperçu &amp; PDF A4</Bouton>
      </div>
    </article>
  );
}
