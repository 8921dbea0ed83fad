// One page of the A4 document drawn on screen, at 96 px per inch.
import { forwardRef, type CSSProperties } from 'react';
import { dateDuJour } from '../commun/temps';
import { MARGES_ECRAN, type AlignementEffectif, type AlignH, type Densite } from './alignement';
import type { PageApercu } from './apercu';
import { tailleFeuille } from './apercu';
import { imageSure } from './html';
import { colonnesChiffrees, insecables } from './chiffres';
import type { DocumentA4 } from './modele';
import { libelleOrientation } from './orientation';

function styleCellule(a: AlignementEffectif | undefined, repli: AlignH | undefined, densite: Densite): CSSProperties {
  const m = MARGES_ECRAN[a?.pad ?? densite] ?? MARGES_ECRAN.normal;
  return { textAlign: a?.h ?? repli ?? 'left', verticalAlign: a?.v ?? 'middle', padding: `${m.v}px ${m.h}px` };
}

interface Props {
  document: DocumentA4;
  page: PageApercu;
  numero: number;
  total: number;
  echelle: number;
}

export const FeuilleA4 = forwardRef<HTMLDivElement, Props>(function FeuilleA4(
  { document: doc, page, numero, total, echelle },
  ref,
) {
  const paysage = doc.orientation === 'landscape';
  const taille = tailleFeuille(doc.orientation);
  const s = doc.structure;
  const logo = s.afficherLogo ? imageSure(s.logoDataUrl) : null;
  const format = paysage ? 'A4 Paysage' : 'A4 Portrait';
  const sous =
    doc.sousTitre ??
    `Format ${libelleOrientation(doc.orientation)} (${paysage ? '297 × 210 mm' : '210 × 297 mm'})` +
      (doc.entetes.length ? ` · ${doc.entetes.length} colonnes` : '');
  const densite = doc.densiteTableau ?? 'normal';
  // Figures stay on one line and their columns take the width they need.
  const chiffres = colonnesChiffrees(doc);
  const sig = s.apposerSignature ? imageSure(s.signatureDataUrl) : null;
  const cachet = s.apposerCachet ? imageSure(s.cachetDataUrl) : null;
  const nom = [s.signataireTitre, s.signataireNom]
    .map((x) => (x ?? '').trim())
    .filter(Boolean)
    .join(' ');
  const droite = [
    s.mentionsDroite,
    doc.reference ? `Réf. : ${doc.reference}` : '',
    `Date : ${doc.dateDocument || dateDuJour()}`,
    `Format : ${format}`,
  ]
    .filter(Boolean)
    .join('\n');
  return (
    <div
      ref={ref}
      className={`v-feuille${paysage ? ' v-feuille--paysage' : ''}`}
      data-page={numero}
      style={{ width: taille.l, minHeight: taille.h, transform: `scale(${echelle})` }}
    >
      <div className="v-feuille__bande">
        <span />
        <span />
      </div>
      <div className="v-feuille__entete">
        <div className="v-feuille__org">
          {[s.nomOrganisme, ...(s.niveaux ?? [])]
            .filter((l) => String(l ?? '').trim())
            .map((l, i) => (
              <div key={i}>{l}</div>
            ))}
        </div>
        <div className="v-feuille__logo">{logo && <img src={logo} alt="Logo" />}</div>
        <div className="v-feuille__droite">{droite}</div>
      </div>
      <h1 className="v-feuille__titre">{doc.titre}</h1>
      <div className="v-feuille__sous">{sous}</div>
      {(doc.pairesFiche?.length ?? 0) > 0 && (
        <div className="v-feuille__boites" style={{ gridTemplateColumns: `repeat(${paysage ? 3 : 2}, 1fr)` }}>
          {doc.pairesFiche!.map((p, i) => (
            <div
              key={i}
              className={`v-feuille__boite${p.estMontant ? ' v-feuille__boite--montant' : ''}${p.pleineLargeur ? ' v-feuille__boite--pleine' : ''}`}
            >
              <div className="v-feuille__lib">{p.libelle}</div>
              <div className="v-feuille__val">{insecables(p.valeur)}</div>
            </div>
          ))}
        </div>
      )}
      {doc.entetes.length > 0 && (
        <table>
          <thead>
            <tr>
              {doc.entetes.map((e, i) => (
                <th key={i} style={styleCellule(doc.alignementsEntetes[i], doc.alignements[i], densite)}>
                  {e}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {doc.lignes.slice(page.debut, page.fin).map((ligne, r) => (
              <tr key={page.debut + r}>
                {doc.entetes.map((_, i) => (
                  <td
                    key={i}
                    className={chiffres[i] ? 'v-feuille__nb' : undefined}
                    style={styleCellule(doc.alignementsCellules[page.debut + r]?.[i], doc.alignements[i], densite)}
                  >
                    {insecables(ligne[i] ?? '')}
                  </td>
                ))}
              </tr>
            ))}
            {page.derniere && doc.ligneTotaux && (
              <tr className="v-feuille__totaux">
                {doc.entetes.map((_, i) => (
                  <td
                    key={i}
                    className={chiffres[i] ? 'v-feuille__nb' : undefined}
                    style={styleCellule(undefined, doc.alignements[i], densite)}
                  >
                    {insecables(doc.ligneTotaux![i] ?? '')}
                  </td>
                ))}
              </tr>
            )}
          </tbody>
        </table>
      )}
      {page.derniere && doc.mentionSommeEnLettres && (
        <div className="v-feuille__lettres">
          <b>Arrêté le présent document à la somme de :</b> {doc.mentionSommeEnLettres}.
        </div>
      )}
      {(doc.sections ?? []).map((sec, i) => (
        <section key={i} className={`v-feuille__section${sec.encadre ? ` v-feuille__section--${sec.encadre}` : ''}`}>
          <h3>{sec.titre}</h3>
          {(sec.paragraphes ?? []).map((p, j) => (
            <p key={j}>{insecables(p)}</p>
          ))}
          {sec.points?.length ? (
            <ul>
              {sec.points.map((p, j) => (
                <li key={j}>{insecables(p)}</li>
              ))}
            </ul>
          ) : null}
          {sec.tableau && sec.tableau.entetes.length > 0 && (
            <table>
              <thead>
                <tr>
                  {sec.tableau.entetes.map((e, j) => (
                    <th key={j}>{e}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {sec.tableau.lignes.map((l, j) => (
                  <tr key={j}>
                    {l.map((c, k) => (
                      <td key={k}>{insecables(c)}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      ))}
      {page.derniere && doc.signable && (
        <div className="v-feuille__signature">
          <div>
            Fait à {s.villeSignature?.trim() || '________'}, le {doc.dateDocument || dateDuJour()}
          </div>
          <div className="fonction">{s.signataireFonction?.trim() || 'Le Responsable'}</div>
          {sig || cachet ? (
            <>
              <div>
                {sig && <img className="sig" src={sig} alt="Signature" />}{' '}
                {cachet && <img className="cachet" src={cachet} alt="Cachet" />}
              </div>
              <div className="note">Signature importée</div>
            </>
          ) : (
            <div className="vide">Signature et cachet</div>
          )}
          {nom && <div className="nom">{nom}</div>}
        </div>
      )}
      <div className="v-feuille__pied">
        <span>{s.nomOrganisme}</span>
        <span>
          {format} · Page {numero} sur {total}
        </span>
      </div>
    </div>
  );
});
